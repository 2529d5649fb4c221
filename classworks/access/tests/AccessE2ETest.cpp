// The management-access classes end to end: a root staged as run.sh stages
// it (with the declarations cimomd checks the answers against), cimomd on
// an ephemeral loopback port, and wbemcli listing every class, turning the
// CLP service (the root's own clpshelld), the SSH service and the KVM
// service (the root's own kvmhostd) off and on, switching a media
// redirection access point, ending a console session and changing a CLP
// session's settings.  The root's daemons and cimomd are stopped whatever
// the outcome.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "staged_root.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using cimom_test::Process;
using Outcome = cimom_test::Run;

const std::string kScope =
    "SystemCreationClassName=\"CIM_SPComputerSystem\",SystemName=\"IPMI Controller 32\"";

// The path of an instance of a class scoped to the BMC.
std::string scoped(const std::string &cls, const std::string &name) {
  return cls + ".CreationClassName=\"" + cls + "\"," + kScope + ",Name=\"" + name + "\"";
}
std::string service(const std::string &name) { return scoped("CIM_ProtocolService", name); }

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
      // The daemons run, as run.sh starts them.
      Outcome started = cimom_test::run({(root() / "usr/local/bin/clpshelld").string()});
      if (started.status != 0) throw std::runtime_error("no clpshelld:\n" + started.output);
      started = cimom_test::run({(root() / "etc/init.d/kvmhostd.sh").string(), "start"});
      if (started.status != 0) throw std::runtime_error("no kvmhostd:\n" + started.output);
    } catch (const std::exception &e) {
      setup_error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    for (const char *daemon : {"clpshelld", "kvmhostd", "solbridge"})
      if (staged_ && fs::exists(root() / "var/run" / (std::string(daemon) + ".pid")))
        cimom_test::run({(root() / "bin/killall").string(), daemon});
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
    std::vector<std::string> argv = {
        cimom_test::wbemcli(), op, "-nl",
        "http://admin:fixture-admin@127.0.0.1:" + std::to_string(port_) + "/root/cimv2:" + object};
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
      {"CIM_CLPProtocolEndpoint",
       "Name=\"CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234\""},
      {"CIM_CLPSettingData", "InstanceID=\"CLPSettingData2\""},
      {"CIM_AdminDomain", "ElementName=\"SM CLP Admin Domain\""},
      {"CIM_SSHCapabilities", "SupportedSSHVersions=2,3"},
      {"CIM_SSHProtocolEndpoint",
       "Name=\"SSHProtocolEndpoint*192.168.0.120-22*192.168.0.50-51235\""},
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
  EXPECT_EQ(
      wbemcli("ein", "CIM_ProtocolService").output.find("HTTPProtocolService") != std::string::npos,
      true);

  // An endpoint is got only where it is listed: the Telnet connection is
  // no SSH endpoint.
  Outcome ssh = wbemcli("gi", scoped("CIM_SSHProtocolEndpoint",
                                     "SSHProtocolEndpoint*192.168.0.120-22*192.168.0.50-51235"));
  EXPECT_TRUE(has(ssh, "-ElementName=\"SSH Protocol Endpoint\"")) << ssh.output;
  Outcome telnet = wbemcli("gi", scoped("CIM_SSHProtocolEndpoint",
                                        "SSHProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234"));
  EXPECT_NE(telnet.status, 0);
  EXPECT_TRUE(has(telnet, "Failed to Get Instance")) << telnet.output;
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
  Outcome modified =
      wbemcli("mi", session, {"KeepTime=900,CurrentDefaultTarget=\"/admin1/system1\""});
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

TEST_F(AccessE2E, MediaServiceOnAndOffWhateverTheBuildFeatures) {
  // Firmware built without media redirection: the service configuration
  // is the BMC's, and is changed all the same.
  const std::string fd = service("FDMEDIAProtocolService");
  const std::string features = file("/etc/buildopts.conf");
  std::ofstream(root() / "etc/buildopts.conf") << "instance_cache=1\n";
  Outcome on = wbemcli("cm", fd, {"RequestStateChange.RequestedState=2"});
  const std::string enabled = file("/conf/svcconf.conf");
  Outcome off = wbemcli("cm", fd, {"RequestStateChange.RequestedState=3"});
  std::ofstream(root() / "etc/buildopts.conf") << features;
  EXPECT_TRUE(has(on, "RequestStateChange: 0")) << on.output;
  EXPECT_TRUE(has(on, "CIM_ConcreteJob.InstanceID=\"FDMEDIAProtocolService_RequestStateChange:"));
  EXPECT_NE(enabled.find("[fd-media]\ncurrent_state = 1\n"), std::string::npos) << enabled;
  EXPECT_TRUE(has(off, "RequestStateChange: 0")) << off.output;
  EXPECT_NE(file("/conf/svcconf.conf").find("[fd-media]\ncurrent_state = 0\n"), std::string::npos);
  EXPECT_TRUE(has(wbemcli("gi", fd), "-RequestedState=3"));
}

TEST_F(AccessE2E, RedirectionClassesListTheFixture) {
  struct Case {
    const char *cls;
    std::vector<const char *> shows;
  };
  const Case kCases[] = {
      {"CIM_TextRedirectionSAP", {"Name=\"TextRedirectionSAP1\"", "-EnabledState=6"}},
      {"CIM_TextRedirectionService",
       {"Name=\"TextRedirectionService\"", "-RedirectionServiceType=2"}},
      {"CIM_KVMRedirectionSAP",
       {"Name=\"KVMRedirectionSAP1\"", "-EnabledState=6", "-KVMProtocol=2"}},
      {"CIM_RedirectionService",
       {"Name=\"KVMRedirectionService\"", "Name=\"MediaRedirectionService\"",
        "-RequestedState=12"}},
      {"CIM_RedirectionServiceCapabilities",
       {"-RequestedStatesSupported=2,3", "-SharingModeSupported=3"}},
      {"CIM_MediaRedirectionSAP",
       {"Name=\"LocalMediaRedirection\"", "Name=\"RemoteMediaRedirection\"",
        "-CommandTimeout=00000000000100.000000:000"}},
      {"CIM_MediaAccessDevice",
       {"DeviceID=\"LocalMediaRedirection:CD\"", "-MaxMediaSize=734003200",
        "DeviceID=\"RemoteMediaRedirection:CD\"", "-MaxMediaSize=52428800"}},
      {"CIM_MediaRedirectionCapabilities",
       {"-DevicesSupported=2,3,4", "-InfoFormatsSupported=3,4"}},
  };
  for (const Case &c : kCases) {
    Outcome r = wbemcli("ei", c.cls);
    EXPECT_EQ(r.status, 0) << c.cls << "\n" << r.output;
    for (const char *shown : c.shows)
      EXPECT_TRUE(has(r, shown)) << c.cls << ": " << shown << "\n" << r.output;
  }
}

TEST_F(AccessE2E, KvmServiceOffAndOnAgain) {
  const std::string kvm = scoped("CIM_RedirectionService", "KVMRedirectionService");
  const std::string sap = scoped("CIM_KVMRedirectionSAP", "KVMRedirectionSAP1");
  ASSERT_NE(ps().find("/usr/local/bin/kvmhostd"), std::string::npos) << ps();

  Outcome off = wbemcli("cm", kvm, {"RequestStateChange.RequestedState=3"});
  EXPECT_TRUE(has(off, "RequestStateChange: 0")) << off.output;
  EXPECT_TRUE(has(off, "CIM_ConcreteJob.InstanceID=\"RD_SVC_RequestStateChange:"));
  EXPECT_EQ(ps().find("kvmhostd"), std::string::npos) << ps();
  EXPECT_NE(file("/conf/svcconf.conf").find("[kvm]\ncurrent_state = 0\n"), std::string::npos);
  Outcome got = wbemcli("gi", kvm);
  EXPECT_TRUE(has(got, "-EnabledState=3")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=3"));
  EXPECT_TRUE(has(wbemcli("gi", sap), "-EnabledState=3"));
  Outcome refused = wbemcli("cm", sap, {"RequestStateChange.RequestedState=2"});
  EXPECT_TRUE(has(refused, "Service is not enabled")) << refused.output;
  EXPECT_EQ(ps().find("kvmhostd"), std::string::npos) << ps();

  Outcome on = wbemcli("cm", kvm, {"RequestStateChange.RequestedState=2"});
  EXPECT_TRUE(has(on, "RequestStateChange: 0")) << on.output;
  EXPECT_NE(ps().find("/usr/local/bin/kvmhostd"), std::string::npos) << ps();
  got = wbemcli("gi", kvm);
  EXPECT_TRUE(has(got, "-EnabledState=2")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=2"));
  got = wbemcli("gi", sap);
  EXPECT_TRUE(has(got, "-EnabledState=6")) << got.output;
  Outcome again = wbemcli("cm", kvm, {"RequestStateChange.RequestedState=2"});
  EXPECT_TRUE(has(again, "Service is already running")) << again.output;
}

TEST_F(AccessE2E, MediaAccessPointSwitched) {
  const std::string remote = scoped("CIM_MediaRedirectionSAP", "RemoteMediaRedirection");
  Outcome off = wbemcli("cm", remote, {"RequestStateChange.RequestedState=3"});
  EXPECT_TRUE(has(off, "RequestStateChange: 0")) << off.output;
  EXPECT_TRUE(has(off, "MediaRedirSAP_RequestStateChange_RemoteMediaRedirection:"));
  Outcome got = wbemcli("gi", remote);
  EXPECT_TRUE(has(got, "-EnabledState=3")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=3"));
  EXPECT_FALSE(has(wbemcli("ein", "CIM_MediaAccessDevice"), "RemoteMediaRedirection:CD"));

  Outcome on = wbemcli("cm", remote, {"RequestStateChange.RequestedState=2"});
  EXPECT_TRUE(has(on, "RequestStateChange: 0")) << on.output;
  got = wbemcli("gi", remote);
  EXPECT_TRUE(has(got, "-EnabledState=2")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=2"));
  EXPECT_TRUE(has(wbemcli("ei", "CIM_MediaAccessDevice"), "-MaxMediaSize=52428800"));
  Outcome bad = wbemcli("cm", remote, {"RequestStateChange.RequestedState=5"});
  EXPECT_TRUE(has(bad, "RequestStateChange: 2")) << bad.output;
}

TEST_F(AccessE2E, RemoteImageNameFromTheShareRoot) {
  // A remote image name beginning with "/" names a file in the share's
  // folder, as any other name does.
  const std::string config = file("/conf/vmedia.json");
  const std::string image = "\"rescue-disk.iso\"";
  std::string named = config;
  const auto at = named.find(image);
  ASSERT_NE(at, std::string::npos) << config;
  named.replace(at, image.size(), "\"/rescue-disk.iso\"");
  std::ofstream(root() / "conf/vmedia.json") << named;
  Outcome cd = wbemcli("gi",
                       "CIM_MediaAccessDevice.DeviceID=\"RemoteMediaRedirection:CD\","
                       "CreationClassName=\"CIM_MediaAccessDevice\"," +
                           kScope);
  std::ofstream(root() / "conf/vmedia.json") << config;
  EXPECT_TRUE(has(cd, "-MaxMediaSize=52428800")) << cd.output;
}

TEST_F(AccessE2E, ConsoleSessionEnded) {
  const std::string sap = scoped("CIM_TextRedirectionSAP", "TextRedirectionSAP1");
  ASSERT_EQ(cimom_test::run({(root() / "usr/local/bin/solbridge").string()}).status, 0);
  EXPECT_TRUE(has(wbemcli("gi", sap), "-EnabledState=2"));
  Outcome ended = wbemcli("cm", sap, {"RequestStateChange.RequestedState=6"});
  EXPECT_TRUE(has(ended, "RequestStateChange: 0")) << ended.output;
  EXPECT_EQ(ps().find("solbridge"), std::string::npos) << ps();
  EXPECT_FALSE(fs::exists(root() / "tmp/solsessionactive1"));
  Outcome got = wbemcli("gi", sap);
  EXPECT_TRUE(has(got, "-EnabledState=6")) << got.output;
  EXPECT_TRUE(has(got, "-RequestedState=6"));
}

}  // namespace
