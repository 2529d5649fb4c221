// The CLP service: its daemon probes and control (with scripted process
// tools, and with the staged root's real ones against real daemons of two
// roots), and the CLP classes served from the daemon, ModifyInstance of a
// session's settings included.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "AccessRoot.h"
#include "ClpService.h"
#include "ProtocolService.h"
#include "clp_testkit.h"

namespace {

using accesstest::AccessRoot;
using accesstest::waits;

constexpr const char *kSession = "CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234";

class ClpService : public AccessRoot {
 protected:
  // Process tools that answer from files of the test: the listing ps
  // prints, and the exit status of killall and of the daemon's start, each
  // call appended to a log.
  void script_tools(const std::string &listing, int start_status, int kill_status) {
    // The scripts name this directory by its full path on the host, so they find their files
    // whatever directory they are started in.
    const std::string dir = (root_.path() / "fake").string();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/listing") << listing;
    // The listing is fixed for the whole case, so a killall or a start does not change what a
    // later probe sees. A reset of a running daemon therefore still finds it listed when it comes
    // to the start.
    script("/bin/ps", "#!/bin/sh\ncat '" + dir + "/listing'\n");
    // Both scripts append to one log, so the log shows the order of the calls as well as the calls
    // themselves, and $* keeps which process was to be killed.
    script("/bin/killall", "#!/bin/sh\necho \"killall $*\" >> '" + dir + "/log'\nexit " +
                               std::to_string(kill_status) + "\n");
    script("/usr/local/bin/clpshelld", "#!/bin/sh\necho clpshelld >> '" + dir + "/log'\nexit " +
                                           std::to_string(start_status) + "\n");
    // Each case starts with no log. If it runs no command, log() reads a missing file and gives
    // "", which is what the refused requests expect.
    std::filesystem::remove(dir + "/log");
  }
  std::string log() { return file("/fake/log"); }

  // The instance carries kSession's path even when a test addresses the call to another session,
  // so such a test shows that the path given to the call decides. Each value goes in with its own
  // type, which lets a test pass a KeepTime of the wrong type.
  CMPIInstance *modified(const std::vector<std::pair<const char *, CMPIData>> &properties) {
    CMPIInstance *inst =
        CMNewInstance(om::broker(), scoped("CIM_CLPProtocolEndpoint", kSession), nullptr);
    for (const auto &[name, d] : properties) CMSetProperty(inst, name, &d.value, d.type);
    return inst;
  }
  static CMPIData u16(CMPIUint16 v) {
    CMPIData d{CMPI_uint16, CMPI_goodValue, {}};
    d.value.uint16 = v;
    return d;
  }
  static CMPIData str(const std::string &s) {
    CMPIData d{CMPI_string, CMPI_goodValue, {}};
    d.value.string = CMNewString(om::broker(), s.c_str(), nullptr);
    return d;
  }
  // Null when the daemon does not serve kSession or is down, so callers check it before reading
  // properties.
  const CMPIInstance *session() { return get(scoped("CIM_CLPProtocolEndpoint", kSession)); }
};

constexpr const char *kDaemonLine = "  312 ?        S      0:00 /usr/local/bin/clpshelld\n";
// A session counts when it has a terminal, here pts/0. The same command with ? in that column is
// not taken for one, as the sixth case of the probe table shows.
constexpr const char *kSessionLine = "  420 pts/0    Ss+    0:00 clpshell\n";

TEST_F(ClpService, ProbesJudgeWholeLines) {
  // The forty x's push the daemon's name far to the right, so a probe that looked at a short
  // stretch of the line, or lost its beginning, would no longer see that this is a grep.
  const std::string long_grep = "  777 pts/1    S+     0:00 grep --color=auto --line-buffered -e " +
                                std::string(40, 'x') + " clpshelld\n";
  struct Case {
    std::string listing;
    int daemon, session;  // 0 found, -1 not
  };
  // The first row also guards the session probe: "clpshelld" begins with "clpshell", yet the
  // daemon alone must not count as a session. The row with 150 d's puts the daemon's name behind a
  // very long directory, and it must still be found.
  const Case kCases[] = {
      {kDaemonLine, 0, -1},
      {"  777 pts/1    S+     0:00 grep clpshelld\n", -1, -1},
      {long_grep, -1, -1},
      {"  312 ?        S      0:00 /" + std::string(150, 'd') + "/clpshelld\n", 0, -1},
      {std::string(kDaemonLine) + kSessionLine, 0, 0},
      {"  421 ?        S      0:00 clpshell\n", -1, -1},
      {"", -1, -1},
  };
  for (const Case &c : kCases) {
    script_tools(c.listing, 0, 0);
    EXPECT_EQ(PH_IsClpshelldRunning(), c.daemon) << c.listing;
    EXPECT_EQ(PH_IsClpshellRunning(), c.session) << c.listing;
  }
  // With no ps to run, the probe gives the same -1 as for a daemon that is not there, not an error
  // of its own.
  std::filesystem::remove(root_.path() / "bin/ps");
  EXPECT_EQ(PH_IsClpshelldRunning(), -1) << "no process list";
}

TEST_F(ClpService, ControlCountsOnlyCommandsThatSucceed) {
  const std::string running = kDaemonLine, with_session = running + kSessionLine;
  struct Case {
    const char *what;
    std::string listing;
    int start_status, kill_status, state, rc;
    const char *message, *log;
    std::size_t waits;
  };
  // State 2 starts, 3 stops and 11 resets. A stop ends the sessions before the daemon, with one
  // wait for each killall, hence two waits with a session and one without. A reset of a stopped
  // daemon skips the killall and goes straight to the start, and a reset whose stop fails never
  // reaches the start.
  const Case kCases[] = {
      {"start", "", 0, 0, 2, 0, "", "clpshelld\n", 0},
      {"start fails", "", 1, 0, 2, -1, "Failed to start the CLPSHELLD server", "clpshelld\n", 0},
      {"start while running", running, 0, 0, 2, -1,
       "An instance of CLPSHELLD server is already running...!", "", 0},
      {"stop with a session", with_session, 0, 0, 3, 0, "", "killall clpshell\nkillall clpshelld\n",
       2},
      {"stop fails", running, 0, 1, 3, -1, "Failed to stop the CLPSHELLD server",
       "killall clpshelld\n", 1},
      {"stop while stopped", "", 0, 0, 3, -1, "CLPSHELLD server is not running currently...!", "",
       0},
      {"reset", running, 0, 0, 11, 0, "", "killall clpshelld\nclpshelld\n", 1},
      {"reset whose stop fails", running, 0, 1, 11, -1, "Failed to stop the CLPSHELLD server",
       "killall clpshelld\n", 1},
      {"reset whose start fails", "", 1, 0, 11, -1, "Failed to start the CLPSHELLD server",
       "clpshelld\n", 0},
      {"other state", "", 0, 0, 5, -1, "RequestedState value is Invalid", "", 0},
  };
  for (const Case &c : kCases) {
    script_tools(c.listing, c.start_status, c.kill_status);
    // A leftover from an earlier daemon, put back for each case so that the check after a start
    // has something to find cleared.
    root_.write("/tmp/smash.sock", "");
    waits().clear();
    // Zeroed so that a success, which is expected to leave no text, compares equal to "". The
    // longest message in the table has 54 characters and fits with its terminator.
    char message[64] = {};
    EXPECT_EQ(PH_ChangeState_CLPProtocolService(c.state, message), c.rc) << c.what;
    EXPECT_STREQ(message, c.message) << c.what;
    EXPECT_EQ(log(), c.log) << c.what;
    // Compares number and length at once: a count of 2 expects exactly {2000000, 2000000}, two
    // waits of two seconds.
    EXPECT_EQ(waits(), std::vector<unsigned long>(c.waits, 2000000ul)) << c.what;
    // The leading newline makes the search match a whole log line. "killall clpshelld" alone does
    // not match, because a space and not a newline stands before the name, while the reset's
    // "killall clpshelld\nclpshelld\n" does.
    if (("\n" + std::string(c.log)).find("\nclpshelld\n") != std::string::npos) {
      EXPECT_FALSE(std::filesystem::exists(root_.path() / "tmp/smash.sock"))
          << c.what << ": the daemon's scratch files are cleared before a start";
    }
  }
  // The job store lies in /tmp beside the socket, so the clearing before a start must pick its
  // files and not empty the directory. It is checked here after all the starts above.
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "tmp/cimstore")) << "jobs are kept";
}

// The staged root's own tools start, probe and stop this root's daemon and
// no other: a daemon serving a second root beside it runs on.
TEST_F(ClpService, ServiceStartsAndStopsThisRootsDaemonOnly) {
  clptest::TempRoot other("other");
  setenv("BMC_SYSROOT", root_.path().c_str(), 1);  // the test's root stays in force
  // Declared after its root, so it is destroyed first and the root's directory outlives it.
  clptest::Daemon neighbour(other.path(), clptest::default_fixture());
  ASSERT_TRUE(neighbour.ready());
  EXPECT_EQ(PH_IsClpshelldRunning(), -1) << "the neighbour is not this root's";

  // Sends the request through the object manager, as a client would, and returns the status alone;
  // a refused change carries the provider's text in its message. The collector is cleared first
  // because it is shared by the calls of the test.
  auto change = [&](int state) {
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIUint16 value = static_cast<CMPIUint16>(state);
    CMAddArg(in, "RequestedState", &value, CMPI_uint16);
    out_.clear();
    return manager_->invoke_method(nullptr, scoped("CIM_ProtocolService", "CLPProtocolService"),
                                   "RequestStateChange", in, CMNewArgs(om::broker(), nullptr),
                                   out_);
  };
  auto enabled = [&] {
    return number(get(scoped("CIM_ProtocolService", "CLPProtocolService")), "EnabledState");
  };
  om::Status started = change(2);
  // Prints the daemon's own log on failure, since the status message tells that the start failed
  // but not why.
  ASSERT_TRUE(started.ok()) << started.message << "\n" << file("/var/log/clpshelld.log");
  EXPECT_EQ(PH_IsClpshelldRunning(), 0);
  EXPECT_EQ(enabled(), 2);
  EXPECT_EQ(enumerate("CIM_CLPProtocolEndpoint").size(), 1u);
  EXPECT_EQ(change(2).message, "An instance of CLPSHELLD server is already running...!");

  // The hook records the two-second waits and returns at once, so the real stop and start must
  // have taken effect by the time the next line asks for the state.
  ASSERT_TRUE(change(11).ok());
  EXPECT_EQ(enabled(), 2);
  ASSERT_TRUE(change(3).ok());
  EXPECT_EQ(PH_IsClpshelldRunning(), -1);
  EXPECT_EQ(enabled(), 3);
  EXPECT_TRUE(enumerate("CIM_CLPProtocolEndpoint").empty());
  EXPECT_EQ(change(3).message, "CLPSHELLD server is not running currently...!");

  // A daemon that ends removes its pid file: the neighbour's is still there.
  EXPECT_TRUE(std::filesystem::exists(other.path() / "var/run/clpshelld.pid"));
}

TEST_F(ClpService, ClassesFromTheDaemon) {
  // Run straight from the test kit and not through the service, so this test depends on what the
  // daemon answers and not on the start and stop commands.
  clptest::Daemon daemon(root_.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  const CMPIInstance *s = session();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(prop(s, "CurrentDefaultTarget"), "/admin1");
  EXPECT_EQ(number(s, "KeepTime"), 300);
  // 4294967295 is the largest uint32. Read as a signed 32-bit number it would come out as -1, so
  // this also checks that the value stays unsigned on its way from the daemon.
  EXPECT_EQ(number(s, "OutputCount"), 4294967295ll);
  EXPECT_EQ(prop(s, "NameFormat"), "CLPProtocolEndpoint*LocalIP-LocalPort*RemoteIP-RemotePort");
  EXPECT_EQ(number(s, "WaitBehavior"), 0);
  EXPECT_EQ(get(scoped("CIM_CLPProtocolEndpoint", "CLPProtocolEndpoint*ended")), nullptr);
  std::string other_case = kSession;
  other_case[0] = 'c';
  EXPECT_EQ(get(scoped("CIM_CLPProtocolEndpoint", other_case)), nullptr);

  const CMPIInstance *caps = named("CIM_CLPCapabilities", "CLPCapabilities1");
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(number(caps, "MaxConnections"), 4);
  EXPECT_EQ(ints(caps, "RequestedStatesSupported"), (std::vector<long long>{2, 3}));
  EXPECT_FALSE(has(caps, "MaxElementNameLen")) << "the name cannot be edited";
  CMPIData versions = CMGetProperty(caps, "CLPVersions", nullptr);
  ASSERT_EQ(versions.type, CMPI_stringA);
  EXPECT_EQ(text(CMGetArrayElementAt(versions.value.array, 0, nullptr)), "1.0.0");

  // A daemon that is down has no instances; a get fails.
  daemon.stop();
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_CLPProtocolEndpoint", &st).empty());
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(enumerate("CIM_CLPCapabilities", &st).empty());
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(get(by_id("CIM_CLPCapabilities", "CLPCapabilities1"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
  EXPECT_EQ(session(), nullptr);

  // Without the packet library the capabilities cannot be told.
  root_.unlink_library("libclppacket.so");
  // The capabilities enumeration, which above ended well with no instances for a stopped daemon,
  // now fails. The endpoint enumeration below still ends well and empty, so the two classes report
  // a missing library differently.
  EXPECT_TRUE(enumerate("CIM_CLPCapabilities", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_TRUE(enumerate("CIM_CLPProtocolEndpoint", &st).empty());
  EXPECT_TRUE(st.ok());
}

// A process that closed its standard input gets descriptor 0 for its next
// connection; it is closed after use like any other.
TEST_F(ClpService, ConnectionOnDescriptorZeroIsClosed) {
  clptest::Daemon daemon(root_.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  // Keeps the test's own standard input on another descriptor while 0 is free. POSIX hands out the
  // lowest free number, so the next connection the provider opens in this process gets 0.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  std::size_t sessions = enumerate("CIM_CLPProtocolEndpoint").size();
  // F_GETFD fails with -1 on a closed descriptor. This must be asked before dup2 fills 0 again, or
  // it would always look open.
  bool zero_open = fcntl(0, F_GETFD) != -1;
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(sessions, 1u);
  EXPECT_FALSE(zero_open);
}

TEST_F(ClpService, ModifyChangesTheSessionsSettings) {
  clptest::Daemon daemon(root_.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  const char *format[] = {"OutputFormat", nullptr};
  const char *keep[] = {"KeepTime", nullptr};
  const char *target[] = {"CurrentDefaultTarget", nullptr};
  const char *element[] = {"ElementName", nullptr};
  // Built by hand because u16 can only make a CMPI_uint16, and this case needs a signed value.
  CMPIData minus{CMPI_sint32, CMPI_goodValue, {}};
  minus.value.sint32 = -5;
  struct Case {
    const char *what;
    const char **list;
    std::vector<std::pair<const char *, CMPIData>> properties;
    CMPIrc rc;
    std::string message;
    std::string target;  // the session afterwards
    long long keep_time, format;
  };
  // The rows share one daemon and run in order, so accepted changes stay: OutputFormat 4 is still
  // expected in the rows after it. The same ElementName gives one message when it is found in the
  // instance and another when the property list names it. The last row fails and yet leaves
  // KeepTime at 60, so a refused name does not hold back the valid properties beside it.
  const Case kCases[] = {
      {"only ElementName, no list",
       nullptr,
       {{"ElementName", str("x")}},
       CMPI_RC_ERR_FAILED,
       "Invalid Property(s): ElementName",
       "/admin1",
       300,
       2},
      {"a list naming ElementName",
       element,
       {{"ElementName", str("x")}},
       CMPI_RC_ERR_FAILED,
       "Invalid parameter",
       "/admin1",
       300,
       2},
      {"OutputFormat 3",
       format,
       {{"OutputFormat", u16(3)}},
       CMPI_RC_ERR_FAILED,
       "Invalid prop value for OutputFormat",
       "/admin1",
       300,
       2},
      {"KeepTime not a uint16",
       keep,
       {{"KeepTime", minus}},
       CMPI_RC_ERR_FAILED,
       "Invalid prop value for KeepTime",
       "/admin1",
       300,
       2},
      {"a target longer than the daemon holds",
       target,
       {{"CurrentDefaultTarget", str("/" + std::string(300, 't'))}},
       CMPI_RC_ERR_FAILED,
       "Invalid prop value for CurrentDefaultTarget",
       "/admin1",
       300,
       2},
      {"OutputFormat 4", format, {{"OutputFormat", u16(4)}}, CMPI_RC_OK, "", "/admin1", 300, 4},
      {"target and KeepTime, no list",
       nullptr,
       {{"CurrentDefaultTarget", str("/admin1/system1")}, {"KeepTime", u16(65535)}},
       CMPI_RC_OK,
       "",
       "/admin1/system1",
       65535,
       4},
      {"a refused name beside a valid change",
       nullptr,
       {{"ElementName", str("x")}, {"KeepTime", u16(60)}},
       CMPI_RC_ERR_FAILED,
       "Invalid Property(s): ElementName",
       "/admin1/system1",
       60,
       4},
  };
  for (const Case &c : kCases) {
    out_.clear();
    om::Status st = manager_->modify_instance(nullptr, scoped("CIM_CLPProtocolEndpoint", kSession),
                                              modified(c.properties), c.list, out_);
    EXPECT_EQ(st.rc, c.rc) << c.what;
    EXPECT_EQ(st.message, c.message) << c.what;
    const CMPIInstance *s = session();
    // Stops the test here because the lines below read from the pointer.
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(prop(s, "CurrentDefaultTarget"), c.target.substr(0, 63)) << c.what;
    EXPECT_EQ(number(s, "KeepTime"), c.keep_time) << c.what;
    EXPECT_EQ(number(s, "OutputFormat"), c.format) << c.what;
  }

  // A session that does not exist, or no daemon: not found, nothing sent.
  out_.clear();
  om::Status st = manager_->modify_instance(
      nullptr, scoped("CIM_CLPProtocolEndpoint", "CLPProtocolEndpoint*ended"),
      modified({{"KeepTime", u16(1)}}), keep, out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
  daemon.stop();
  st = manager_->modify_instance(nullptr, scoped("CIM_CLPProtocolEndpoint", kSession),
                                 modified({{"KeepTime", u16(1)}}), keep, out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
}

TEST_F(ClpService, BuiltInSettingDataAndAdminDomain) {
  // No daemon runs in this test, so the setting data and the domain have to come from the
  // providers themselves.
  const CMPIInstance *optional = get(by_id("CIM_CLPSettingData", "CLPSettingData2"));
  ASSERT_NE(optional, nullptr);
  EXPECT_EQ(number(optional, "OutputFormat"), 5);
  EXPECT_EQ(prop(optional, "ElementName"), "Optional Configurations");
  EXPECT_EQ(number(get(by_id("CIM_CLPSettingData", "CLPSettingData1")), "OutputFormat"), 2);
  om::Status st;
  EXPECT_EQ(get(by_id("CIM_CLPSettingData", "CLPSettingData3"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");

  // Built by hand because this class is asked for with two keys, while scoped() would add the two
  // system keys as well.
  auto domain = [&](const char *name) {
    CMPIObjectPath *op = path("CIM_AdminDomain");
    CMAddKey(op, "Name", name, CMPI_chars);
    CMAddKey(op, "CreationClassName", "CIM_AdminDomain", CMPI_chars);
    return get(op);
  };
  ASSERT_NE(domain("MAP"), nullptr);
  EXPECT_EQ(prop(domain("MAP"), "ElementName"), "SM CLP Admin Domain");
  EXPECT_EQ(domain("map"), nullptr);
}

}  // namespace
