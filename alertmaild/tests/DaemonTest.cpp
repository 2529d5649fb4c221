// alertmaild as a program on a staged root: the start-up failures, the
// pipes it makes, the daemon run as run.sh runs it (through the root's
// start-daemon) with alerts written by libClassWorks' SendIndication
// arriving in a real SMTP server, bad texts and a refusing server that
// leave it serving, the stop through the root's killall, the daemon
// detaching by itself when no supervisor keeps it, and files or links
// planted where its pipes belong, which leave it serving without them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "MailSettings.h"
#include "bmc/fifo.h"
#include "smtp_sink.h"
#include "staged_root.h"
#include "test_time.h"

extern "C" int SendIndication(const char *text);  // libClassWorks

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using testing_support::run_program;
using testing_support::scaled;
using testing_support::SmtpSink;
using testing_support::StagedRoot;
using testing_support::TestRoot;

std::string program() { return (TestRoot::build_dir() / "bin/alertmaild").string(); }

std::string slurp(const fs::path &file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program to its end in the root; exit status and output.
struct Outcome {
  int status;
  std::string output;
};
Outcome run(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {program()};
  argv.insert(argv.end(), args.begin(), args.end());
  Outcome r{};
  r.status = run_program(argv, &r.output);
  return r;
}

template <class Condition>
bool eventually(Condition condition, seconds limit = seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + scaled(limit);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether a reader holds the alert pipe open (a writer's open succeeds).
bool reading() {
  const int fd = bmc_fifo_open("/tmp/Alert_fifo", O_WRONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

mode_t mode_of(const fs::path &p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(DaemonStart, RefusalsBeforeAnythingIsMade) {
  TestRoot root;
  const Outcome two = run({"one", "two"});
  EXPECT_EQ(two.status, 1);
  EXPECT_FALSE(fs::exists(root.path() / "tmp/Alert_fifo"));
  EXPECT_FALSE(fs::exists(root.path() / "tmp/SELEvent_fifo"));

  root.write("/conf/alertmaild.conf", "[client]\nlistener_url = nowhere\n");
  const Outcome no_port = run({});
  EXPECT_EQ(no_port.status, 1);
  EXPECT_NE(no_port.output.find("http://<address>:<port>"), std::string::npos) << no_port.output;
  EXPECT_FALSE(fs::exists(root.path() / "tmp/Alert_fifo"));
}

class Daemon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      root_ = new StagedRoot();
      sink_ = new SmtpSink();
      alertmaild_test::seed_mail_settings(sink_->port());
    } catch (const std::exception &e) {
      error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete sink_;
    delete root_;
    delete error_;
    sink_ = nullptr;
    root_ = nullptr;
    error_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(error_, nullptr) << *error_; }

  static fs::path path(const std::string &bmc_path) { return root_->path() / bmc_path.substr(1); }
  static std::string log() { return slurp(path("/var/log/alertmaild.log")); }
  // run.sh's start and stop.
  static Outcome start() {
    Outcome r{};
    setenv("BMC_DAEMON_FOREGROUND", "1", 1);
    r.status = run_program({path("/sbin/start-daemon").string(), "alertmaild",
                            path("/usr/local/sbin/alertmaild").string()},
                           &r.output);
    unsetenv("BMC_DAEMON_FOREGROUND");
    return r;
  }
  static Outcome stop() {
    Outcome r{};
    r.status = run_program({path("/bin/killall").string(), "alertmaild"}, &r.output);
    return r;
  }
  static bool running() {
    std::string out;
    return run_program({path("/bin/ps").string()}, &out) == 0 &&
           out.find("alertmaild") != std::string::npos;
  }

  static StagedRoot *root_;
  static SmtpSink *sink_;
  static std::string *error_;
};

StagedRoot *Daemon::root_ = nullptr;
SmtpSink *Daemon::sink_ = nullptr;
std::string *Daemon::error_ = nullptr;

TEST_F(Daemon, RunsUnderTheRootAndMailsEveryAlert) {
  // The staged client settings hold the CIM password: owner only.
  EXPECT_EQ(mode_of(path("/conf/alertmaild.conf")) & 0777, 0600u);
  // The existing alert pipe is kept, the missing SEL pipe made; both only
  // for their owner.
  fs::remove(path("/tmp/SELEvent_fifo"));
  ASSERT_EQ(mkfifo(path("/tmp/Alert_fifo").c_str(), 0666), 0);
  chmod(path("/tmp/Alert_fifo").c_str(), 0666);
  struct stat before {};
  lstat(path("/tmp/Alert_fifo").c_str(), &before);

  const Outcome started = start();
  ASSERT_EQ(started.status, 0) << started.output << log();
  ASSERT_TRUE(eventually(reading)) << log();
  struct stat after {};
  lstat(path("/tmp/Alert_fifo").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the pipe is kept";
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_TRUE(S_ISFIFO(mode_of(path("/tmp/SELEvent_fifo"))));
  EXPECT_EQ(mode_of(path("/tmp/SELEvent_fifo")) & 0777, 0600u);

  const std::size_t mails = sink_->mails().size();
  ASSERT_EQ(SendIndication("\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical"), 0);
  // Over-long and field-less texts: a writer's 1500 bytes are two texts.
  const int fd = bmc_fifo_open("/tmp/Alert_fifo", O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string over_long(1500, 'o');
  EXPECT_EQ(write(fd, over_long.data(), over_long.size()), 1500);
  close(fd);
  // (The pipe keeps no boundaries: the next text waits for those to go.)
  ASSERT_EQ(sink_->wait_for(mails + 3, scaled(seconds(20))).size(), mails + 3) << log();
  ASSERT_EQ(SendIndication("\x01\x02 no fields here \xff"), 0);
  auto got = sink_->wait_for(mails + 4, scaled(seconds(20)));
  ASSERT_EQ(got.size(), mails + 4) << log();
  char host[33] = {};
  gethostname(host, 32);
  EXPECT_EQ(got[mails].header("Subject"), std::string("Alert from ") + host);
  EXPECT_EQ(got[mails].to, std::vector<std::string>{alertmaild_test::kRecipient});
  EXPECT_EQ(got[mails].body(), "\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical\r\n");
  EXPECT_EQ(got[mails + 1].body(), std::string(998, 'o') + "\r\n" + std::string(26, 'o') + "\r\n")
      << "1024 characters, on two lines as SMTP needs";
  EXPECT_EQ(got[mails + 2].body(), std::string(476, 'o') + "\r\n");
  EXPECT_EQ(got[mails + 3].body().rfind("\x01\x02 no fields here ", 0), 0u);

  // A refusing server loses its alert; the daemon serves on.
  {
    SmtpSink refusing("refuse");
    alertmaild_test::seed_mail_settings(refusing.port());
    ASSERT_EQ(SendIndication("refused alert"), 0);
    EXPECT_TRUE(eventually([&] { return log().find("not sent") != std::string::npos; })) << log();
  }
  alertmaild_test::seed_mail_settings(sink_->port());
  ASSERT_EQ(SendIndication("after the refusal"), 0);
  got = sink_->wait_for(mails + 5, scaled(seconds(20)));
  ASSERT_EQ(got.size(), mails + 5) << log();
  EXPECT_EQ(got.back().body(), "after the refusal\r\n");

  EXPECT_EQ(start().status, 1) << "one daemon per root";
  const Outcome stopped = stop();
  EXPECT_EQ(stopped.status, 0) << stopped.output;
  EXPECT_FALSE(running());
  EXPECT_FALSE(reading());
}

// Started by a shell rather than a supervisor, the daemon detaches: the
// started process ends at once and its child, leading a process group of
// its own, mails the alerts.
TEST_F(Daemon, DetachesWhenNoSupervisorKeepsIt) {
  const std::string out = path("/var/log/detached.log").string();
  std::string output;
  ASSERT_EQ(run_program({"/bin/sh", "-c", "exec \"$0\" ignored > \"$1\" 2>&1 < /dev/null",
                         path("/usr/local/sbin/alertmaild").string(), out},
                        &output),
            0)
      << output;
  ASSERT_TRUE(eventually(reading)) << slurp(out);
  // The daemon is the process of this root that holds the pipe.
  pid_t daemon = -1;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (slurp(entry.path() / "comm") != "alertmaild\n") continue;
    std::string environ = slurp(entry.path() / "environ");
    if (environ.find("BMC_SYSROOT=" + root_->path().string() + '\0') != std::string::npos)
      daemon = std::stoi(name);
  }
  ASSERT_GT(daemon, 0);
  EXPECT_EQ(getpgid(daemon), daemon);
  EXPECT_NE(getppid(), daemon);

  const std::size_t mails = sink_->mails().size();
  ASSERT_EQ(SendIndication("from the detached daemon"), 0);
  EXPECT_EQ(sink_->wait_for(mails + 1, scaled(seconds(20))).size(), mails + 1);
  kill(daemon, SIGTERM);
  // Its parent is now init, which reaps it (a zombie until then).
  EXPECT_TRUE(eventually([&] {
    const std::string stat = slurp("/proc/" + std::to_string(daemon) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
  }));
}

// A file or a link where a pipe belongs is refused, said once and left
// alone; the daemon stays up without that pipe and serves the other (the
// alert pipe's mails go on while the SEL pipe is refused).
TEST_F(Daemon, PlantedPipeLeavesOnlyItsFeatureIdle) {
  struct Case {
    const char *planted, *other;
    bool link;
  };
  for (const Case c : {Case{"/tmp/SELEvent_fifo", "/tmp/Alert_fifo", true},
                       Case{"/tmp/Alert_fifo", "/tmp/SELEvent_fifo", false},
                       Case{"/tmp/Alert_fifo", "/tmp/SELEvent_fifo", true}}) {
    SCOPED_TRACE(std::string(c.planted) + (c.link ? " link" : " file"));
    const fs::path planted = path(c.planted), target = path("/var/log/planted-target");
    fs::remove(path("/tmp/SELEvent_fifo"));
    fs::remove(path("/tmp/Alert_fifo"));
    std::ofstream(target) << "keep";
    if (c.link)
      fs::create_symlink(target, planted);
    else
      std::ofstream(planted) << "planted";
    const std::size_t from = log().size();
    auto said = [&](const std::string &text) {
      const std::string since = log().substr(from);
      std::size_t n = 0;
      for (std::size_t at = since.find(text); at != std::string::npos;
           at = since.find(text, at + 1))
        ++n;
      return n;
    };
    const std::string idle = std::string("alertmaild: the pipe ") + c.planted + " cannot be made";

    ASSERT_EQ(start().status, 0) << log();
    ASSERT_TRUE(eventually([&] { return said(idle) == 1; })) << log().substr(from);
    ASSERT_TRUE(eventually([&] { return S_ISFIFO(mode_of(path(c.other))); })) << log();
    EXPECT_TRUE(running()) << log().substr(from);
    if (std::string(c.other) == "/tmp/Alert_fifo") {
      const std::size_t mails = sink_->mails().size();
      ASSERT_TRUE(eventually(reading)) << log();
      ASSERT_EQ(SendIndication("while the SEL pipe is refused"), 0);
      ASSERT_EQ(sink_->wait_for(mails + 1, scaled(seconds(20))).size(), mails + 1) << log();
      EXPECT_EQ(sink_->mails().back().body(), "while the SEL pipe is refused\r\n");
    }
    EXPECT_TRUE(running());
    EXPECT_EQ(said("refused " + planted.string() + ": "), 1u) << log().substr(from);
    EXPECT_EQ(said(idle), 1u);

    EXPECT_EQ(stop().status, 0);
    EXPECT_EQ(slurp(target), "keep");
    EXPECT_FALSE(S_ISFIFO(mode_of(planted)));
    EXPECT_EQ(c.link, fs::is_symlink(planted));
    fs::remove(planted);
  }
}

}  // namespace
