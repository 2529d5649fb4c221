// The management-access classes end to end: a root staged as run.sh stages
// it (with the declarations cimomd checks the answers against), cimomd on an ephemeral loopback port, and wbemcli listing every class,
// turning the CLP service (the root's own clpshelld) and the SSH service off
// and on, and changing a CLP session's settings.  The root's daemon and
// cimomd are stopped whatever the outcome.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "staged_root.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using cimom_test::Process;
using Outcome = cimom_test::Run;

const std::string kScope =
    "SystemCreationClassName=\"CIM_SPComputerSystem\",SystemName=\"IPMI Controller 32\"";

std::string service(const std::string &name) {
  return "CIM_ProtocolService.CreationClassName=\"CIM_ProtocolService\"," + kScope + ",Name=\"" +
         name + "\"";
}

class AccessE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      staged_ = new testing_support::StagedRoot();
      // The waits after each stop of the daemon and in resets are not waited.
      setenv("BMC_SLEEP_SCALE", "0", 1);
      cimomd_ = new Process({CIMOMD_PROGRAM, "--root", root().string(), "--port", "0"});
      const std::string marker = "serving CIM-XML on http://127.0.0.1:";
      std::string line = cimomd_->wait_for_line(marker, std::chrono::seconds(30));
      if (line.empty()) throw std::runtime_error("cimomd did not start:\n" + cimomd_->output());
      port_ = std::atoi(line.c_str() + line.find(marker) + marker.size());
      // The daemon runs, as run.sh starts it.
      Outcome started = cimom_test::run({(root() / "usr/local/bin/clpshelld").string()});
      if (started.status != 0) throw std::runtime_error("no clpshelld:\n" + started.output);
    } catch (const std::exception &e) {
      setup_error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    if (staged_ && fs::exists(root() / "var/run/clpshelld.pid"))
      cimom_test::run({(root() / "bin/killall").string(), "clpshelld"});
    delete cimomd_;
    delete staged_;
    delete setup_error_;
    cimomd_ = nullptr;
    staged_ = nullptr;
    setup_error_ = nullptr;
  }
  void SetUp() override {
    if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
    ASSERT_EQ(setup_error_, nullptr) << *setup_error_;
  }

  static Outcome wbemcli(const std::string &op, const std::string &object,
                     const std::vector<std::string> &more = {}) {
    std::vector<std::string> argv = {cimom_test::wbemcli(), op, "-nl",
                                     "http://admin:fixture-admin@127.0.0.1:" +
                                         std::to_string(port_) + "/root/cimv2:" + object};
    if (op == "cm" || op == "mi") argv.erase(argv.begin() + 2);  // no -nl for these
    argv.insert(argv.end(), more.begin(), more.end());
    return cimom_test::run(argv);
  }
  static std::string ps() { return cimom_test::run({(root() / "bin/ps").string(), "ax"}).output; }
  static std::string file(const std::string &bmc_path) {
    std::ifstream in(root() / bmc_path.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool has(const Outcome &r, const std::string &text) {
    return r.output.find(text) != std::string::npos;
  }

  static testing_support::StagedRoot *staged_;
  static const fs::path &root() { return staged_->path(); }
  static Process *cimomd_;
  static int port_;
  static std::string *setup_error_;
};

testing_support::StagedRoot *AccessE2E::staged_ = nullptr;
Process *AccessE2E::cimomd_ = nullptr;
int AccessE2E::port_ = 0;
std::string *AccessE2E::setup_error_ = nullptr;

TEST_F(AccessE2E, EveryClassListsTheFixture) {
  struct Case {
    const char *cls;
    const char *shows;
  };
  const Case kCases[] = {
      {"CIM_ProtocolService", "Name=\"HDMEDIAProtocolService\""},
      {"CIM_CLPCapabilities", "CLPVersions=\"1.0.0\""},
      {"CIM_CLPProtocolEndpoint", "Name=\"CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234\""},
      {"CIM_CLPSettingData", "InstanceID=\"CLPSettingData2\""},
      {"CIM_AdminDomain", "ElementName=\"SM CLP Admin Domain\""},
      {"CIM_SSHCapabilities", "SupportedSSHVersions=2,3"},
      {"CIM_SSHProtocolEndpoint", "Name=\"SSHProtocolEndpoint*192.168.0.120-22*192.168.0.50-51235\""},
      {"CIM_SSHSettingData", "InstanceID=\"SSHSettingData1\""},
      {"CIM_TelnetCapabilities", "InstanceID=\"TelnetCapabilities1\""},
      {"CIM_TelnetProtocolEndpoint",
       "Name=\"TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234\""},
      {"CIM_TelnetSettingData", "EscapeCharacter=\"~\""},
  };
  for (const Case &c : kCases) {
    Outcome r = wbemcli("ei", c.cls);
    EXPECT_EQ(r.status, 0) << c.cls << "\n" << r.output;
    EXPECT_TRUE(has(r, c.shows)) << c.cls << "\n" << r.output;
  }
  EXPECT_EQ(wbemcli("ein", "CIM_ProtocolService").output.find("HTTPProtocolService") != std::string::npos,
            true);
}

TEST_F(AccessE2E, ClpServiceOffAndOnAgain) {
  const std::string clp = service("CLPProtocolService");
  ASSERT_NE(ps().find("clpshelld"), std::string::npos);
  EXPECT_TRUE(has(wbemcli("gi", clp), "-EnabledState=2"));

  Outcome off = wbemcli("cm", clp, {"RequestStateChange.RequestedState=3"});
  EXPECT_TRUE(has(off, "RequestStateChange: 0")) << off.output;
  EXPECT_TRUE(has(off, "CIM_ConcreteJob.InstanceID=\"CLPProtocolService_RequestStateChange:"));
  EXPECT_EQ(ps().find("clpshelld"), std::string::npos) << ps();
  EXPECT_FALSE(fs::exists(root() / "var/run/clpshelld.pid"));
  Outcome got = wbemcli("gi", clp);
  EXPECT_TRUE(has(got, "-EnabledState=3")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=3"));
  EXPECT_FALSE(has(wbemcli("ei", "CIM_CLPProtocolEndpoint"), "CLPProtocolEndpoint*"));
  Outcome again = wbemcli("cm", clp, {"RequestStateChange.RequestedState=3"});
  EXPECT_TRUE(has(again, "CLPSHELLD server is not running currently...!")) << again.output;

  Outcome on = wbemcli("cm", clp, {"RequestStateChange.RequestedState=2"});
  EXPECT_TRUE(has(on, "RequestStateChange: 0")) << on.output;
  EXPECT_NE(ps().find("/usr/local/bin/clpshelld"), std::string::npos) << ps();
  got = wbemcli("gi", clp);
  EXPECT_TRUE(has(got, "-EnabledState=2")) << got.output;
  EXPECT_TRUE(has(got, "-OperationalStatus=11"));

  // A session's settings change in the daemon.
  const std::string session =
      "CIM_CLPProtocolEndpoint.CreationClassName=\"CIM_CLPProtocolEndpoint\"," + kScope +
      ",Name=\"CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234\"";
  Outcome modified = wbemcli("mi", session, {"KeepTime=900,CurrentDefaultTarget=\"/admin1/system1\""});
  EXPECT_EQ(modified.status, 0) << modified.output;
  got = wbemcli("gi", session);
  EXPECT_TRUE(has(got, "-KeepTime=900")) << got.output;
  EXPECT_TRUE(has(got, "-CurrentDefaultTarget=\"/admin1/system1\""));
  Outcome refused = wbemcli("mi", session, {"OutputFormat=3"});
  EXPECT_TRUE(has(refused, "Invalid prop value for OutputFormat")) << refused.output;
}

TEST_F(AccessE2E, SshServiceOffAndOnAgain) {
  const std::string ssh = service("SSHProtocolService");
  Outcome off = wbemcli("cm", ssh, {"RequestStateChange.RequestedState=3"});
  EXPECT_TRUE(has(off, "RequestStateChange: 0")) << off.output;
  EXPECT_NE(file("/conf/svcconf.conf").find("[ssh]\ncurrent_state = 0\n"), std::string::npos);
  EXPECT_TRUE(has(wbemcli("gi", ssh), "-EnabledState=3"));
  Outcome bad = wbemcli("cm", ssh, {"RequestStateChange.RequestedState=4"});
  EXPECT_TRUE(has(bad, "Invalid Parameter value")) << bad.output;
  Outcome on = wbemcli("cm", ssh, {"RequestStateChange.RequestedState=11"});
  EXPECT_TRUE(has(on, "RequestStateChange: 0")) << on.output;
  EXPECT_TRUE(has(wbemcli("gi", ssh), "-EnabledState=2"));
}

}  // namespace
