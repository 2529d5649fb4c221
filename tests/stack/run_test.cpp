// ./run.sh as a user meets it: settings made through CIM survive Ctrl-C and
// a new start, a second run on the same root refuses at once and leaves the
// first serving, Ctrl-C stops everything the stack started, every log line
// carries its time, and the messages say what is wrong and what to do.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "stack_kit.h"

namespace {

using namespace stack_test;
using std::chrono::seconds;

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
  {
    RunSh first(root.path());
    ASSERT_TRUE(first.serving()) << first.process().output();
    EXPECT_NE(first.process().output().find("state seeded from the fixture"), std::string::npos);
    cimom_test::Run created = create_account(first, "dave", password);
    ASSERT_NE(created.output.find("CreateAccount: 0"), std::string::npos) << created.output;
    cimom_test::Run named = wbemcli({"mi", first.url(kDns), "RequestedHostname=\"bmc-kept\""});
    ASSERT_EQ(named.status, 0) << named.output;
    // The protocol services' states come from the root's ps.
    cimom_test::Run services = wbemcli({"ei", first.url("CIM_ProtocolService")});
    EXPECT_NE(services.output.find("CLPProtocolService"), std::string::npos) << services.output;

    // A second stack on the root refuses at once, before any build, naming
    // the running one; the first goes on serving.
    const auto start = std::chrono::steady_clock::now();
    RunSh second(root.path());
    EXPECT_EQ(second.process().wait(seconds(30)), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(15));
    EXPECT_NE(second.process().output().find(
                  "is in use by the stack of run.sh pid " +
                  std::to_string(first.process().pid()) + " (cimomd on port " +
                  std::to_string(first.port()) + ")"),
              std::string::npos)
        << second.process().output();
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

  // Started again, with the SNMP agent's port taken: the root kept its
  // state, and the busy port is said to be in use.
  std::uint16_t busy_port = 0;
  const int busy = testing_support::bind_loopback(SOCK_DGRAM, &busy_port);
  RunSh again(root.path(), {}, busy_port);
  ASSERT_TRUE(again.serving()) << again.process().output();
  close(busy);
  EXPECT_NE(again.process().output().find("state kept"), std::string::npos);
  if (fs::exists("/usr/sbin/snmpd") && fs::exists(root.path() / "usr/local/lib/libsnmp_sensor_mib.so"))
    EXPECT_NE(again.process().output().find("snmpd did not start: udp 127.0.0.1:" +
                                            std::to_string(busy_port) + " is in use"),
              std::string::npos)
        << again.process().output();
  EXPECT_TRUE(logs_in(again, "dave", password)) << "the account survived the restart";
  cimom_test::Run dns = wbemcli({"gi", again.url(kDns)});
  EXPECT_NE(dns.output.find("RequestedHostname=\"bmc-kept\""), std::string::npos) << dns.output;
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
