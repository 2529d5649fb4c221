// The process tools of a staged root (root-daemons as ps and as the shell
// tools' queries), logstamp and pipeholder, run as built programs on a root
// of their own with stand-in daemons and pipe readers started here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bmc/fifo.h"
#include "staged_root.h"
#include "test_root.h"

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::TestRoot;

namespace {

std::string slurp(const fs::path &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A process started with a name of its own (a link to sleep), with
// BMC_SYSROOT set to `root`; stopped and reaped at the end of the test.
class Daemon {
 public:
  Daemon(const fs::path &program_dir, const std::string &name, const fs::path &root) {
    fs::create_directories(program_dir);
    const fs::path program = program_dir / name;
    if (!fs::exists(fs::symlink_status(program))) fs::create_symlink("/bin/sleep", program);
    const std::string env = "BMC_SYSROOT=" + root.string();
    pid_ = fork();
    if (pid_ == 0) {
      char *argv[] = {const_cast<char *>(name.c_str()), const_cast<char *>("60"), nullptr};
      char *envp[] = {const_cast<char *>(env.c_str()), nullptr};
      execve(program.c_str(), argv, envp);
      _exit(127);
    }
    // Until its exec the child carries the test's name.
    for (int i = 0; i < 200 && slurp("/proc/" + std::to_string(pid_) + "/comm") != name + "\n"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Daemon() { end(); }
  // Ends it; with `reap` false it stays a zombie until the destructor.
  void end(bool reap = true) {
    if (pid_ <= 0) return;
    if (!killed_) kill(pid_, SIGKILL);
    killed_ = true;
    if (!reap) {
      // Waits for the end without reaping it.
      siginfo_t info{};
      waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
      return;
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool killed_ = false;
};

class RootToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *at : {"bin/ps", "usr/libexec/root-daemons"}) {
      fs::create_directories((root_.path() / at).parent_path());
      fs::copy_file(TestRoot::build_dir() / "bin/root-daemons", root_.path() / at);
    }
    fs::create_directories(root_.path() / "var/run");
  }
  void pid_file(const std::string &name, const std::string &text) const {
    std::ofstream(root_.path() / "var/run" / (name + ".pid")) << text;
  }
  std::string ps() const {
    std::string out;
    EXPECT_EQ(run_program({(root_.path() / "bin/ps").string(), "ax"}, &out), 0) << out;
    return out;
  }
  int query(const std::vector<std::string> &args, std::string *out = nullptr) const {
    std::vector<std::string> argv = {(root_.path() / "usr/libexec/root-daemons").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string ignored;
    return run_program(argv, out ? out : &ignored);
  }

  TestRoot root_;
};

TEST_F(RootToolsTest, PsListsExactlyTheRootsLiveDaemons) {
  TestRoot other;
  const fs::path sbin = root_.path() / "usr/local/sbin";
  Daemon mine(sbin, "alphad", root_.path());
  Daemon elsewhere(sbin, "betad", other.path());  // right name, another root
  Daemon renamed(sbin, "gammad", root_.path());
  Daemon gone(sbin, "deltad", root_.path());
  Daemon zombie(sbin, "epsilond", root_.path());
  pid_file("alphad", std::to_string(mine.pid()) + "\n");
  pid_file("betad", std::to_string(elsewhere.pid()));
  pid_file("gammad-other", std::to_string(renamed.pid()));  // the pid is not that name's
  const std::string gone_pid = std::to_string(gone.pid());
  gone.end();
  pid_file("deltad", gone_pid);  // stale: the number may be anyone's now
  zombie.end(/*reap=*/false);
  pid_file("epsilond", std::to_string(zombie.pid()));
  pid_file("zetad", "12x");
  pid_file("etad", "");

  char line[128];
  std::snprintf(line, sizeof line, "%7d ?        S      0:00 /usr/local/bin/alphad\n", mine.pid());
  EXPECT_EQ(ps(), std::string("    PID TTY      STAT   TIME COMMAND\n") + line);

  std::string out;
  EXPECT_EQ(query({"pid", "alphad"}, &out), 0);
  EXPECT_EQ(out, std::to_string(mine.pid()) + "\n");
  for (const char *name : {"betad", "gammad-other", "deltad", "epsilond", "zetad", "etad", "none"})
    EXPECT_EQ(query({"pid", name}), 1) << name;
  EXPECT_EQ(query({"is", std::to_string(mine.pid()), "alphad"}), 0);
  EXPECT_EQ(query({"is", std::to_string(mine.pid()), "betad"}), 1);
  EXPECT_EQ(query({"alive", std::to_string(mine.pid())}), 0);
  EXPECT_EQ(query({"alive", std::to_string(zombie.pid())}), 1) << "a zombie has ended";
  EXPECT_EQ(query({"alive", "not-a-pid"}), 1);
  out.clear();
  EXPECT_EQ(query({"names"}, &out), 0);
  EXPECT_EQ(out, "alphad\n") << "the names of the live daemons alone, for stopping them all";
  EXPECT_EQ(query({"frob"}), 2);
}

// A copy answers for the root it lies in, whatever BMC_SYSROOT says, and a
// name longer than the kernel keeps still matches its daemon.
TEST_F(RootToolsTest, TheRootIsWhereTheToolLies) {
  TestRoot other;
  const std::string name = "a-rather-long-daemon-name";
  Daemon mine(root_.path() / "usr/local/sbin", name, root_.path());
  pid_file(name, std::to_string(mine.pid()));
  setenv("BMC_SYSROOT", other.path().c_str(), 1);  // what the tool inherits
  EXPECT_NE(ps().find("/usr/local/bin/" + name + "\n"), std::string::npos);

  const fs::path loose = root_.path() / "elsewhere/root-daemons";
  fs::create_directories(loose.parent_path());
  fs::copy_file(TestRoot::build_dir() / "bin/root-daemons", loose);
  std::string out;
  EXPECT_EQ(run_program({loose.string(), "pid", name}, &out), 2);
  EXPECT_NE(out.find("not staged in a system root"), std::string::npos) << out;
}

TEST(LogstampTest, EveryLineCarriesItsTimeAndTheProgramKeepsItsPid) {
  TestRoot root;
  const fs::path log = root.path() / "var/log/tool.log";
  const fs::path pid_seen = root.path() / "pid";
  std::ofstream(log) << "an earlier line\n";
  pid_t pid = fork();
  if (pid == 0) {
    const std::string script =
        "echo $$ > " + pid_seen.string() + "; echo first; echo second >&2; printf 'no end of line'";
    execl((TestRoot::build_dir() / "bin/logstamp").c_str(), "logstamp", log.c_str(), "/bin/sh",
          "-c", script.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(pid_seen), std::to_string(pid) + "\n") << "the program runs as logstamp's pid";

  // The stamper ends on its own once the program's output is closed.
  std::string text;
  for (int i = 0; i < 200 && (text = slurp(log)).find("no end of line") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 4u) << text;
  EXPECT_EQ(got[0], "an earlier line");
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*))");
  std::vector<std::string> bodies;
  for (std::size_t i = 1; i < got.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[i], m, stamped)) << got[i];
    bodies.push_back(m[1]);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "no end of line"}));

  std::string out;
  EXPECT_EQ(run_program({(TestRoot::build_dir() / "bin/logstamp").string(), log.string(),
                         "/nonexistent/program"},
                        &out),
            127);
  for (int i = 0; i < 200 && slurp(log).find("cannot run") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(slurp(log).find("logstamp: cannot run /nonexistent/program"), std::string::npos);
}

// pipeholder on a root of its own, its output in a file; stopped and reaped
// at the end of the test.
class PipeHolder {
 public:
  PipeHolder(const TestRoot &root, const std::vector<std::string> &pipes)
      : log_(root.path() / "var/log/pipeholder.log") {
    const std::string program = (TestRoot::build_dir() / "bin/pipeholder").string();
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char *> argv = {const_cast<char *>("pipeholder")};
      for (const std::string &p : pipes) argv.push_back(const_cast<char *>(p.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PipeHolder() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PipeHolder(const PipeHolder &) = delete;
  PipeHolder &operator=(const PipeHolder &) = delete;

  // How often its output holds the text, once it has said it `count` times
  // or five seconds have passed.
  int says(const std::string &text, int count = 1) const {
    int seen = 0;
    for (int i = 0; i < 500 && (seen = occurrences(text)) < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seen;
  }

 private:
  int occurrences(const std::string &text) const {
    const std::string output = slurp(log_);
    int n = 0;
    for (std::size_t at = output.find(text); at != std::string::npos;
         at = output.find(text, at + 1))
      ++n;
    return n;
  }
  fs::path log_;
  pid_t pid_ = -1;
};

// A reader of a BMC pipe as the daemons open it (reading and writing, so
// that it never sees the pipe's end), closed at the end of its scope.
struct Reader {
  explicit Reader(const char *pipe) : fd(bmc_fifo_open(pipe, O_RDWR)) {}
  ~Reader() {
    if (fd >= 0) close(fd);
  }
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
  std::string next(std::size_t size) const {
    std::string record(size, '\0');
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1 || read(fd, record.data(), size) != static_cast<ssize_t>(size))
      return "";
    return record;
  }
  int fd;
};

// A writer's open and write of one record without blocking, as the event
// relay and SendIndication do: false when no reader has the pipe.
bool post(const char *pipe, const std::string &record) {
  const int fd = bmc_fifo_open(pipe, O_WRONLY);
  if (fd < 0) return false;
  const bool written =
      write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  close(fd);
  return written;
}

// What is written while a pipe's reader restarts waits for the next
// reader, in order; a pipe whose reader never came, or that took the
// place of the one held, refuses writers until its reader comes; a file
// planted in a pipe's place is never opened.
TEST(PipeHolderTest, KeepsWhatIsWrittenWhileTheReaderRestarts) {
  TestRoot root;
  const char *kAlerts = "/tmp/Alert_fifo";
  const char *kPlanted = "/tmp/SELEvent_fifo";
  const fs::path alerts = root.path() / "tmp/Alert_fifo";
  ASSERT_EQ(mkfifo(alerts.c_str(), 0600), 0);
  root.write(kPlanted, "planted\n");
  PipeHolder holder(root, {kAlerts, kPlanted});

  EXPECT_EQ(holder.says("/tmp/SELEvent_fifo is not held: Invalid argument"), 1);
  EXPECT_FALSE(post(kAlerts, "early")) << "held before its reader ever came";
  {
    Reader first(kAlerts);
    ASSERT_GE(first.fd, 0);
    ASSERT_EQ(holder.says("holding /tmp/Alert_fifo"), 1);
    ASSERT_TRUE(post(kAlerts, "record-1"));
    EXPECT_EQ(first.next(8), "record-1");
  }  // the reader dies
  for (const char *record : {"record-2", "record-3", "record-4"})
    EXPECT_TRUE(post(kAlerts, record)) << record << " was refused while the reader restarts";
  {
    Reader again(kAlerts);
    for (const char *record : {"record-2", "record-3", "record-4"})
      EXPECT_EQ(again.next(8), record);
  }

  // Replaced under its name: the new pipe is held once its reader came.
  fs::remove(alerts);
  ASSERT_EQ(mkfifo(alerts.c_str(), 0600), 0);
  ASSERT_EQ(holder.says("/tmp/Alert_fifo was removed or replaced"), 1);
  EXPECT_FALSE(post(kAlerts, "record-5")) << "the new pipe was held before its reader came";
  {
    Reader reader(kAlerts);
    ASSERT_EQ(holder.says("holding /tmp/Alert_fifo", 2), 2);
  }
  EXPECT_TRUE(post(kAlerts, "record-6"));
  EXPECT_EQ(Reader(kAlerts).next(8), "record-6");
  EXPECT_EQ(slurp(root.path() / "tmp/SELEvent_fifo"), "planted\n");
  EXPECT_EQ(holder.says("/tmp/SELEvent_fifo is not held"), 1) << "said once";
}

}  // namespace
