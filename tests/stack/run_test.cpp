// ./run.sh as a user meets it: settings made through CIM survive Ctrl-C and
// a new start, a second run on the same root refuses at once and leaves the
// first serving, Ctrl-C stops everything the stack started, every log line
// carries its time, a daemon that dies is restarted without losing alerts,
// and the messages say what is wrong and what to do.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "smtp_sink.h"
#include "stack_kit.h"

namespace {

using namespace stack_test;
using std::chrono::seconds;
using testing_support::SmtpSink;

const std::string kBmc =
    "SystemCreationClassName=\"CIM_SPComputerSystem\",SystemName=\"IPMI Controller 32\"";
const std::string kDns = "CIM_DNSSettingData.InstanceID=\"DNSSettingData1\"";

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
  }
  // An account made through CreateAccount, in the form the README shows.
  static cimom_test::Run create_account(const RunSh &stack, const std::string &user,
                                        const std::string &password) {
    return wbemcli(
        {"cm",
         stack.url("CIM_AccountManagementService." + kBmc +
                   ",CreationClassName=\"CIM_AccountManagementService\",Name=\"Account "
                   "Management Service\""),
         "CreateAccount.AccountTemplate=\"<INSTANCE CLASSNAME='CIM_Account'>"
         "<PROPERTY NAME='UserID' TYPE='string'><VALUE>" +
             user +
             "</VALUE></PROPERTY><PROPERTY.ARRAY NAME='UserPassword' TYPE='string'>"
             "<VALUE.ARRAY><VALUE>" +
             password +
             "</VALUE></VALUE.ARRAY></PROPERTY.ARRAY></INSTANCE>\","
             "System=root/cimv2:CIM_SPComputerSystem.CreationClassName=\"CIM_SPComputerSystem\","
             "Name=\"IPMI Controller 32\""});
  }
  static bool logs_in(const RunSh &stack, const std::string &user, const std::string &password) {
    return wbemcli({"ein", stack.url("CIM_Identity", user, password)}).status == 0;
  }
  // Every line of the log begins with its time.
  static void expect_stamped(const fs::path &log) {
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} .*)");
    std::istringstream lines(slurp(log));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_TRUE(std::regex_match(line, stamped)) << log << ": " << line;
    EXPECT_GT(count, 0) << log;
  }
};

TEST_F(RunTest, SettingsSurviveARestartAndASecondRunRefuses) {
  Folder root;
  const std::string password = "Dave-pass-1";
  std::uint16_t first_port = 0;
  {
    RunSh first(root.path());
    first_port = first.port();
    ASSERT_TRUE(first.serving()) << first.process().output();
    EXPECT_NE(first.process().output().find("state seeded from the fixture"), std::string::npos);
    cimom_test::Run created = create_account(first, "dave", password);
    ASSERT_NE(created.output.find("CreateAccount: 0"), std::string::npos) << created.output;
    cimom_test::Run named = wbemcli({"mi", first.url(kDns), "RequestedHostname=\"bmc-kept\""});
    ASSERT_EQ(named.status, 0) << named.output;
    // The protocol services' states come from the root's ps.
    cimom_test::Run services = wbemcli({"ei", first.url("CIM_ProtocolService")});
    EXPECT_NE(services.output.find("CLPProtocolService"), std::string::npos) << services.output;

    // A second stack on the root refuses at once, before any staging,
    // naming the running one (its one line); the first goes on serving.
    const fs::path registration = root.path() / "etc/cimom/providers.reg";
    const auto staged = fs::last_write_time(registration);
    RunSh second(root.path());
    EXPECT_EQ(second.process().wait(seconds(60)), 1);
    EXPECT_EQ(second.process().output(),
              "run.sh: the system root " + root.path().string() +
                  " is in use by the stack of run.sh pid " + std::to_string(first.process().pid()) +
                  " (cimomd on port " + std::to_string(first.port()) +
                  "); stop that one first (Ctrl-C where it runs), or choose another folder with "
                  "--root DIR\n");
    EXPECT_EQ(fs::last_write_time(registration), staged) << "the root was not staged again";
    EXPECT_TRUE(logs_in(first, "dave", password));

    for (const char *log : {"cimomd.log", "clpshelld.log", "commands.log"})
      expect_stamped(root.path() / "var/log" / log);
    EXPECT_NE(slurp(root.path() / "var/log/commands.log").find("cimomd["), std::string::npos)
        << "the providers' commands are in the command log";

    // Ctrl-C stops the stack and every daemon of its root.
    EXPECT_EQ(first.stop(), 130) << first.process().output();
    std::string ps;
    testing_support::run_program({(root.path() / "bin/ps").string()}, &ps);
    EXPECT_EQ(ps, "    PID TTY      STAT   TIME COMMAND\n");
  }

  // Started with cimomd's port taken: said, with the way out, and nothing
  // is left running.  The start began cimomd's log afresh, keeping the run
  // before's.
  const std::string first_serving =
      "serving CIM-XML on http://127.0.0.1:" + std::to_string(first_port);
  {
    std::uint16_t taken_port = 0;
    const int taken = testing_support::bind_loopback(SOCK_STREAM, &taken_port, 1);
    RunSh busy(root.path(), {}, 0, taken_port);
    EXPECT_EQ(busy.process().wait(seconds(180)), 1);
    close(taken);
    EXPECT_NE(busy.process().output().find(
                  "run.sh: cimomd did not start: tcp 127.0.0.1:" + std::to_string(taken_port) +
                  " is in use; choose another port with --port N\n"),
              std::string::npos)
        << busy.process().output();
    std::string ps;
    testing_support::run_program({(root.path() / "bin/ps").string()}, &ps);
    EXPECT_EQ(ps, "    PID TTY      STAT   TIME COMMAND\n");
    EXPECT_NE(slurp(root.path() / "var/log/cimomd.log.1").find(first_serving), std::string::npos);
    EXPECT_EQ(slurp(root.path() / "var/log/cimomd.log").find(first_serving), std::string::npos);
  }

  // Started again, with the SNMP agent's port taken: the root kept its
  // state, and the busy port is said to be in use.
  std::uint16_t busy_port = 0;
  const int busy = testing_support::bind_loopback(SOCK_DGRAM, &busy_port);
  RunSh again(root.path(), {}, busy_port);
  ASSERT_TRUE(again.serving()) << again.process().output();
  close(busy);
  EXPECT_NE(again.process().output().find("state kept"), std::string::npos);
  if (fs::exists("/usr/sbin/snmpd") &&
      fs::exists(root.path() / "usr/local/lib/libsnmp_sensor_mib.so")) {
    EXPECT_NE(again.process().output().find(
                  "snmpd did not start: udp 127.0.0.1:" + std::to_string(busy_port) + " is in use"),
              std::string::npos)
        << again.process().output();
  }
  EXPECT_TRUE(logs_in(again, "dave", password)) << "the account survived the restart";
  cimom_test::Run dns = wbemcli({"gi", again.url(kDns)});
  EXPECT_NE(dns.output.find("RequestedHostname=\"bmc-kept\""), std::string::npos) << dns.output;
}

// The daemon NAME of the root, as the stack recorded it (its pid file),
// when the root's process tool confirms that pid is the root's live NAME;
// 0 otherwise.
pid_t recorded_pid(const fs::path &root, const std::string &name) {
  const std::string recorded = slurp(root / "var/run" / (name + ".pid"));
  cimom_test::Run live =
      cimom_test::run({(root / "usr/libexec/root-daemons").string(), "pid", name});
  return live.status == 0 && live.output == recorded ? std::stoi(recorded) : 0;
}

// Kills the root's daemon NAME outright (by the pid the stack recorded) and
// waits until it has ended; its pid.
pid_t kill_outright(const fs::path &root, const std::string &name) {
  const pid_t pid = recorded_pid(root, name);
  if (pid <= 0) return 0;
  kill(pid, SIGKILL);
  const std::string alive = (root / "usr/libexec/root-daemons").string();
  for (int i = 0; i < 500 && cimom_test::run({alive, "alive", std::to_string(pid)}).status == 0;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

// Holds the stack's watch (the daemonwatch that run.sh `run_sh` started)
// still while it lives, so that a daemon killed meanwhile stays down until
// it is let go, however slow the machine.
class WatchHeld {
 public:
  explicit WatchHeld(pid_t run_sh) {
    const fs::path program = fs::weakly_canonical(TestRoot::build_dir() / "bin/daemonwatch");
    for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec;
      if (fs::read_symlink(e.path() / "exe", ec) != program) continue;
      // The parent's pid follows the command's name, in brackets that the
      // name itself may hold: after the last ')'.
      const std::string stat = slurp(e.path() / "stat");
      std::istringstream after(stat.substr(stat.rfind(')') + 1));
      std::string state;
      pid_t parent = 0;
      if (after >> state >> parent && parent == run_sh) pid_ = std::stoi(name);
    }
    if (pid_ > 0) kill(pid_, SIGSTOP);
  }
  ~WatchHeld() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }
  WatchHeld(const WatchHeld &) = delete;
  WatchHeld &operator=(const WatchHeld &) = delete;
  bool held() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

// One alert text record of the mail alert daemon's pipe, written as its
// writers write it: 1024 bytes in one write, the pipe opened without
// blocking.  False when the write was refused.
bool write_alert(const fs::path &root, const std::string &text) {
  const int fd = open((root / "tmp/Alert_fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string record(1024, '\0');
  record.replace(0, text.size(), text);
  const bool written = write(fd, record.data(), record.size()) == 1024;
  close(fd);
  return written;
}

// A daemon that dies is restarted with a line saying so, and serves again,
// with the other daemons untouched; alerts posted while cimomd or the mail
// alert daemon is down are all mailed once it is back; the end of
// clpshelld, which follows its service, is said and left to the service; a
// daemon that keeps dying stops the stack, named.  One stack for all of it,
// in a root whose folder name a shell would split or end (a blank, a quote,
// a '|').
TEST_F(RunTest, ADaemonThatDiesIsRestartedAndNoAlertIsLost) {
  SmtpSink sink;
  Folder folder;
  const fs::path root = folder.path() / "a root's | folder";
  RunSh stack(root);
  ASSERT_TRUE(stack.serving()) << stack.process().output();
  {
    // The banner's snmpwalk pastes as it is: its MIB folder is one word.
    const std::string banner = stack.process().output();
    const std::size_t from = banner.find(" -M "), to = banner.find(" 127.0.0.1:", from);
    ASSERT_NE(to, std::string::npos) << banner;
    cimom_test::Run word =
        cimom_test::run({"/bin/sh", "-c", "printf %s " + banner.substr(from + 4, to - from - 4)});
    EXPECT_EQ(word.output, (root / "usr/share/snmp/mibs").string()) << banner;
  }
  cimom_test::Run mail = cimom_test::run(
      {(root / "usr/local/bin/bmcsim-smtp").string(), "127.0.0.1", std::to_string(sink.port())});
  ASSERT_EQ(mail.status, 0) << mail.output;
  const pid_t clpshelld = recorded_pid(root, "clpshelld");
  const pid_t alertmaild = recorded_pid(root, "alertmaild");
  ASSERT_GT(clpshelld, 0);
  ASSERT_GT(alertmaild, 0);

  // cimomd dies; an alert posted meanwhile waits for the restarted one.
  pid_t cimomd = 0;
  {
    WatchHeld watch(stack.process().pid());
    ASSERT_TRUE(watch.held()) << "no daemonwatch of the stack";
    cimomd = kill_outright(root, "cimomd");
    ASSERT_GT(cimomd, 0);
    cimom_test::Run alert =
        cimom_test::run({(root / "usr/local/bin/bmcsim-alert").string(), "mail", "1",
                         R"({"sensor_type": "temperature", "sensor_number": 1, "event_type": "0x01",
           "direction": "assertion", "data": ["0x59", "0x5D", "0x5C"]})"});
    EXPECT_EQ(alert.status, 0) << "an alert posted while cimomd is down is refused:\n"
                               << alert.output;
    EXPECT_EQ(recorded_pid(root, "cimomd"), 0) << "cimomd was started while the watch was held";
  }
  const std::string restarted =
      stack.process().wait_for_line("run.sh: cimomd runs again (pid ", seconds(60));
  ASSERT_FALSE(restarted.empty()) << stack.process().output();
  EXPECT_NE(stack.process().output().find("run.sh: cimomd (pid " + std::to_string(cimomd) +
                                          ") ended; starting it again"),
            std::string::npos)
      << stack.process().output();
  for (int i = 0; i < 120 && !logs_in(stack, cimom_test::kUser, cimom_test::kPassword); ++i)
    std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(logs_in(stack, cimom_test::kUser, cimom_test::kPassword)) << "cimomd serves again";
  std::vector<SmtpSink::Mail> mails = sink.wait_for(1, seconds(60));
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].body().find("CPU0 Temp"), std::string::npos) << mails[0].content;
  EXPECT_EQ(recorded_pid(root, "clpshelld"), clpshelld) << "clpshelld was left running";
  EXPECT_EQ(recorded_pid(root, "alertmaild"), alertmaild) << "alertmaild was left running";

  // The mail alert daemon dies; every alert written meanwhile is mailed, in
  // order, by the restarted one.
  const std::vector<std::string> texts = {"while down: first", "while down: second",
                                          "while down: third"};
  {
    WatchHeld watch(stack.process().pid());
    ASSERT_TRUE(watch.held()) << "no daemonwatch of the stack";
    ASSERT_EQ(kill_outright(root, "alertmaild"), alertmaild);
    for (const std::string &text : texts)
      EXPECT_TRUE(write_alert(root, text)) << text << " was refused while alertmaild is down";
    EXPECT_EQ(recorded_pid(root, "alertmaild"), 0)
        << "alertmaild was started while the watch was held";
  }
  ASSERT_FALSE(
      stack.process().wait_for_line("run.sh: alertmaild runs again (pid ", seconds(60)).empty())
      << stack.process().output();
  mails = sink.wait_for(1 + texts.size(), seconds(60));
  ASSERT_EQ(mails.size(), 1 + texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(mails[1 + i].body().substr(0, texts[i].size()), texts[i]) << mails[1 + i].content;

  // clpshelld follows the CLP service, whose state is whether it runs: its
  // end is said, and it is left to the service.
  ASSERT_EQ(kill_outright(root, "clpshelld"), clpshelld);
  EXPECT_FALSE(stack.process()
                   .wait_for_line("run.sh: clpshelld (pid " + std::to_string(clpshelld) +
                                      ") ended; not started again here: the CLP service's "
                                      "state change starts it",
                                  seconds(60))
                   .empty())
      << stack.process().output();

  // A daemon that cannot start again (its settings name a listener URL
  // without a port) stops the stack, named, and with it every daemon of
  // the root.
  std::ofstream(root / "conf/alertmaild.conf") << "[client]\nlistener_url = nowhere\n";
  kill_outright(root, "alertmaild");
  EXPECT_EQ(stack.process().wait(seconds(60)), 1) << stack.process().output();
  EXPECT_NE(stack.process().output().find(
                "run.sh: alertmaild keeps ending (5 times within 60 s): stopping the stack; see " +
                (root / "var/log/alertmaild.log").string()),
            std::string::npos)
      << stack.process().output();
  EXPECT_EQ(stack.process().output().find("clpshelld runs again"), std::string::npos);
  std::string ps;
  testing_support::run_program({(root / "bin/ps").string()}, &ps);
  EXPECT_EQ(ps, "    PID TTY      STAT   TIME COMMAND\n");
}

// Every argument is checked before anything is staged (or built): a value
// that is wrong or missing is one line naming the option and what it wants.
TEST(RunArguments, AWrongValueIsOneLineBeforeAnythingIsStaged) {
  Folder folder;
  const fs::path root = folder.path() / "root";
  const std::string none = (folder.path() / "no-build").string();
  const std::string port = "a port number from 1 to 65535";
  const struct {
    std::vector<std::string> extra;
    std::string said;
  } cases[] = {
      {{"--port", "abc"}, "--port wants " + port + ", not 'abc'"},
      {{"--port", "70000"}, "--port wants " + port + ", not '70000'"},
      {{"--snmp-port", "0"}, "--snmp-port wants " + port + ", not '0'"},
      {{"--port"}, "--port wants " + port},
      {{"--root"}, "--root wants a folder"},
      {{"--build"}, "--build wants a build folder"},
      {{"--root", ""}, "--root wants a folder"},
      {{"--root", (folder.path() / "a:b").string()},
       "--root wants a folder whose path holds no ':' (the stack's commands find the root's "
       "programs through PATH), not '" +
           (folder.path() / "a:b").string() + "'"},
      {{"--root", (folder.path() / "a\nb").string()},
       "--root wants a folder whose path holds no line break, not '" +
           (folder.path() / "a\nb").string() + "'"},
      {{"--build", none}, none + " holds no built cimomd; build it first, or leave --build out"},
      {{"--frob"}, "unknown argument --frob (try --help)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra));
    RunSh run(root, c.extra);
    EXPECT_EQ(run.process().wait(seconds(60)), 1);
    EXPECT_EQ(run.process().output(), "run.sh: " + c.said + "\n");
    EXPECT_FALSE(fs::exists(root)) << "nothing was staged";
  }
  EXPECT_EQ(fs::directory_iterator(folder.path()), fs::directory_iterator()) << "nor made";
}

// What ./run.sh builds, the target "stack" (the programs and libraries its
// build commands make, as the build's own ninja lists them): every library
// the staging links into a root, every built program that run.sh, the
// staging or the root's tools name, and no test program.
TEST(StackTarget, MakesWhatTheScriptsRunAndNoTestProgram) {
  if (std::string(BMC_TEST_GENERATOR) != "Ninja")
    GTEST_SKIP() << "the target's commands are read from ninja; this build uses "
                 << BMC_TEST_GENERATOR;
  const fs::path build = TestRoot::build_dir();
  cimom_test::Run commands =
      cimom_test::run({BMC_TEST_MAKE_PROGRAM, "-C", build.string(), "-t", "commands", "stack"});
  ASSERT_EQ(commands.status, 0) << commands.output;
  std::set<std::string> made;
  const std::regex output(R"( -o ((bin|lib|testlib)/[^ \n]+))");
  for (std::sregex_iterator it(commands.output.begin(), commands.output.end(), output), end;
       it != end; ++it)
    made.insert((*it)[1]);
  ASSERT_TRUE(made.count("bin/cimomd")) << commands.output;

  for (const std::string &file : made) {
    EXPECT_EQ(file.rfind("testlib/", 0), std::string::npos) << file;
    EXPECT_FALSE(file.size() > 5 && file.compare(file.size() - 5, 5, "_test") == 0) << file;
  }
  // (A versioned library's unversioned name is a link to it.)
  for (const fs::directory_entry &lib : fs::directory_iterator(build / "lib")) {
    const std::string name = lib.path().filename().string();
    if (name.find(".so") != std::string::npos && !lib.is_symlink()) {
      EXPECT_TRUE(made.count("lib/" + name)) << name << " is staged but not built by the stack";
    }
  }

  std::string scripts = slurp(TestRoot::source_dir() / "run.sh") +
                        slurp(TestRoot::source_dir() / "tools/stage-sysroot.sh");
  for (const fs::directory_entry &tool :
       fs::directory_iterator(TestRoot::source_dir() / "tools/sysroot"))
    scripts += slurp(tool.path());
  for (const fs::directory_entry &program : fs::directory_iterator(build / "bin")) {
    const std::string name = program.path().filename().string();
    const std::regex named("(^|[^A-Za-z0-9_-])" + name + "([^A-Za-z0-9_-]|$)");
    if (std::regex_search(scripts, named)) {
      EXPECT_TRUE(made.count("bin/" + name)) << name << " is run by the scripts but not built";
    }
  }
}

// A root the stack cannot write to is said in one line, naming the folder
// and what to do, by run.sh and by the staging alike.
TEST_F(RunTest, AnUnwritableRootIsOneLine) {
  Folder folder;
  std::ofstream(folder.path() / "a-file") << "not a folder\n";
  const fs::path root = folder.path() / "a-file/root";
  RunSh run(root);
  EXPECT_EQ(run.process().wait(seconds(30)), 1);
  EXPECT_EQ(run.process().output(),
            "run.sh: cannot write to the system root " + root.string() +
                ": make it writable, or choose another folder with --root DIR\n");
  cimom_test::Run staged = stage(root);
  EXPECT_EQ(staged.status, 1);
  EXPECT_EQ(staged.output, "stage-sysroot.sh: cannot write to the system root " + root.string() +
                               ": make it writable, or choose another folder (./run.sh --root "
                               "DIR)\n");
}

}  // namespace
