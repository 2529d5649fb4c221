// ApplySettingToIPProtocolEndpoint of CIM_IPConfigurationService: DHCP and
// static settings applied to an endpoint's channel, as the simulated BMC then
// reports them, and every refusal with the channel left as it was.

#include <arpa/inet.h>

#include "NetworkRoot.h"
#include "libbmccmd.h"

namespace nettest {
namespace {

// This is the SystemName key in the paths of both the service and the endpoints.
constexpr const char *kBmc = "IPMI Controller 32";
// The name carries what the checks need: "Channel-1" is the channel passed to ipv4 and ipv6, and
// the ending "-4" or "-6" is the address family that a setting applies to. On the default server
// eth1 is on channel 8.
constexpr const char *kEth0v4 = "IPProtocolEndpoint1*Channel-1*eth0-4";
constexpr const char *kEth0v6 = "IPProtocolEndpoint2*Channel-1*eth0-6";

// Comparing a whole configuration at once shows side effects on fields that a test did not mean to
// change. The source is 1 for static settings and 2 for DHCP, as the tests below expect it.
struct Ipv4 {
  int source = 0;
  std::string address, mask, gateway;
  bool operator==(const Ipv4 &) const = default;
};
struct Ipv6 {
  int source = 0;
  std::string address;
  int prefix = 0;
  std::string gateway;
  bool operator==(const Ipv6 &) const = default;
};

// GoogleTest finds these operators because they share the namespace of the types, and prints a
// failed comparison as readable addresses; without them it would fall back to a dump of raw bytes.
std::ostream &operator<<(std::ostream &o, const Ipv4 &c) {
  return o << c.source << " " << c.address << " " << c.mask << " " << c.gateway;
}
std::ostream &operator<<(std::ostream &o, const Ipv6 &c) {
  return o << c.source << " " << c.address << "/" << c.prefix << " " << c.gateway;
}

// A test puts static settings into the pending row with pend, has the service apply them or DHCP
// to an endpoint with apply, and then reads the channel through a session of its own. Reading past
// the CIM classes means that the result is what the BMC holds, not what the provider reports.
class IpConfiguration : public NetworkRoot {
 protected:
  // The base class goes first here and last in TearDown, so the session is opened and closed while
  // the simulated BMC is set up. If the session cannot be opened, the fatal failure keeps the test
  // body from running.
  void SetUp() override {
    NetworkRoot::SetUp();
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
  }
  void TearDown() override {
    LIBIPMI_CloseSession(&session_);
    NetworkRoot::TearDown();
  }

  // The channel's configuration as the simulated BMC reports it.
  Ipv4 ipv4(uint8_t channel) {
    uint8_t s = 0, a[4], m[4], g[4];
    EXPECT_EQ(LIBIPMI_HL_GetIPv4NetworkCfg(&session_, &s, a, m, g, channel, 30), 0);
    return {s, text(AF_INET, a), text(AF_INET, m), text(AF_INET, g)};
  }
  Ipv6 ipv6(uint8_t channel) {
    uint8_t s = 0, a[16], p = 0, g[16];
    EXPECT_EQ(LIBIPMI_HL_GetIPv6NetworkCfg(&session_, &s, a, &p, g, channel, 30), 0);
    return {s, text(AF_INET6, a), p, text(AF_INET6, g)};
  }
  static std::string text(int family, const uint8_t *bytes) {
    // The buffer has room for the longer IPv6 form and starts zeroed, so a conversion that fails
    // yields an empty text. The family decides how many bytes are read, 4 or 16, and must match
    // the array passed in.
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, bytes, out, sizeof out);
    return out;
  }

  CMPIObjectPath *service() {
    return path("CIM_IPConfigurationService", {{"Name", "IPConfigurationService1"},
                                               {"SystemCreationClassName", "CIM_SPComputerSystem"},
                                               {"CreationClassName", "CIM_IPConfigurationService"},
                                               {"SystemName", kBmc}});
  }
  // The path is only built, not looked up, so it can also name an endpoint that does not exist,
  // which the refusals need.
  CMPIObjectPath *endpoint(const char *name) {
    return path("CIM_IPProtocolEndpoint", {{"Name", name},
                                           {"SystemCreationClassName", "CIM_SPComputerSystem"},
                                           {"CreationClassName", "CIM_IPProtocolEndpoint"},
                                           {"SystemName", kBmc}});
  }
  Answer apply(const char *setting, const char *endpoint_name,
               const char *setting_class = "CIM_IPAssignmentSettingData",
               const char *method = "ApplySettingToIPProtocolEndpoint") {
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIValue v;
    // Class and key of the setting are passed separately, so a test can pair a valid key with the
    // wrong class or the other way round.
    v.ref = path(setting_class, {{"InstanceID", setting}});
    CMAddArg(in, "Configuration", &v, CMPI_ref);
    v.ref = endpoint(endpoint_name);
    CMAddArg(in, "Endpoint", &v, CMPI_ref);
    return invoke(service(), method, in);
  }
  // Sets the pending static settings (name=value texts, prefix as uint16).
  void pend(const std::vector<std::pair<const char *, const char *>> &values, int prefix = -1) {
    CMPIObjectPath *op = path("CIM_StaticIPAssignmentSettingData",
                              {{"InstanceID", "StaticIPAssignmentSettingData1"}});
    get(op);  // makes the row
    // The new instance holds only the properties given, so those left out keep what the row
    // already has. Several tests build on this by changing one value of an earlier set.
    CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
    for (const auto &[name, value] : values) CMSetProperty(inst, name, value, CMPI_chars);
    // A prefix of -1 means that the property is not set; 0 would be set as a value.
    if (prefix >= 0) {
      CMPIUint16 p = static_cast<CMPIUint16>(prefix);
      CMSetProperty(inst, "IPv6SubnetPrefixLength", &p, CMPI_uint16);
    }
    om::Status st = modify(op, inst);
    // The assertion ends only this helper; a test that calls it goes on, with the failure
    // recorded.
    ASSERT_TRUE(st.ok()) << st.message;
  }
  // A refusal must show in three places at once: the status of the call, the return value 2, and a
  // job in state 10. A job exists even for refused arguments, and its id begins with the method
  // name in its standard spelling.
  void expect_failed(const Answer &a, CMPIrc rc, const char *message, const char *what = "") {
    EXPECT_EQ(a.rc, rc) << what;
    EXPECT_EQ(a.message, message) << what;
    EXPECT_EQ(a.return_value, 2) << what;
    EXPECT_EQ(job_state(a.job), 10) << what;
    EXPECT_EQ(a.job.rfind("ApplySettingToIPProtocolEndpoint:", 0), 0u) << a.job;
  }

  IPMISession session_{};
};

// These are the settings of eth0 on the default server. They serve both as the state that a
// refusal must leave and as proof that applying one address family does not touch the other.
const Ipv4 kEth0Ipv4{1, "192.0.2.10", "255.255.255.0", "192.0.2.1"};
const Ipv6 kEth0Ipv6{1, "2001:db8:0:1::10", 64, "2001:db8:0:1::1"};

TEST_F(IpConfiguration, StaticIpv4IsAppliedAndNoLongerPending) {
  pend({{"IPv4Address", "192.0.2.77"},
        {"SubnetMask", "255.255.0.0"},
        {"GatewayIPv4Address", "192.0.2.254"}});
  Answer a = apply("IPAssignmentSettingData-Static", kEth0v4);
  EXPECT_EQ(a.rc, CMPI_RC_OK) << a.message;
  EXPECT_EQ(a.return_value, 0);
  EXPECT_EQ(job_state(a.job), 7);
  EXPECT_EQ(a.job.rfind("ApplySettingToIPProtocolEndpoint:", 0), 0u) << a.job;
  EXPECT_EQ(ipv4(1), (Ipv4{1, "192.0.2.77", "255.255.0.0", "192.0.2.254"}));
  EXPECT_EQ(ipv6(1), kEth0Ipv6) << "the IPv6 side is untouched";
  auto pending = enumerate("CIM_StaticIPAssignmentSettingData");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(prop(pending[0], "IPv4Address"), "0.0.0.0") << "the default row again";
  // The first endpoint enumerated is eth0-4, so the new address is visible through the CIM class
  // too.
  EXPECT_EQ(prop(enumerate("CIM_IPProtocolEndpoint")[0], "IPv4Address"), "192.0.2.77");
}

TEST_F(IpConfiguration, StaticIpv6IsApplied) {
  pend({{"IPv6Address", "2001:db8:0:1::77"}, {"GatewayIPv6Address", "2001:db8:0:1::fe"}}, 56);
  Answer a = apply("IPAssignmentSettingData-Static", kEth0v6);
  EXPECT_EQ(a.return_value, 0) << a.message;
  // The prefix 56 replaces the default 64, which proves that the pending number was used.
  EXPECT_EQ(ipv6(1), (Ipv6{1, "2001:db8:0:1::77", 56, "2001:db8:0:1::fe"}));
  EXPECT_EQ(ipv4(1), kEth0Ipv4);
}

TEST_F(IpConfiguration, DhcpIsTakenUpWhateverTheCaseOfTheSettingOrTheMethod) {
  Answer a = apply("ipassignmentsettingdata-dhcp", kEth0v4);
  EXPECT_EQ(a.return_value, 0) << a.message;
  // The source moves from 1 to 2, and the address comes from the lease, not from the static
  // settings.
  EXPECT_EQ(ipv4(1), (Ipv4{2, "192.0.2.100", "255.255.255.0", "192.0.2.1"})) << "the lease";
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "192.0.2.2\n");
  EXPECT_EQ(ipv6(1), kEth0Ipv6);
  auto endpoints = enumerate("CIM_IPProtocolEndpoint");
  EXPECT_EQ(number(endpoints[0], "AddressOrigin"), 4);

  // Now the method name has the odd spelling and the setting the usual one, so each comparison is
  // tested on its own.
  a = apply("IPAssignmentSettingData-DHCP", "IPProtocolEndpoint2*Channel-1*eth0-6",
            "CIM_IPAssignmentSettingData", "applySETTINGtoIPprotocolENDPOINT");
  EXPECT_EQ(a.return_value, 0) << a.message;
  EXPECT_EQ(job_state(a.job), 7);
  EXPECT_EQ(ipv6(1).address, "2001:db8:0:1::100");
  EXPECT_EQ(file("/tmp/eth0.dhcpv6"), "2001:db8:0:1::2\n");
}

TEST_F(IpConfiguration, RefusedArguments) {
  struct Case {
    const char *what;
    const char *setting, *endpoint, *setting_class;
    CMPIrc rc;
    const char *message;
  } cases[] = {
      {"static settings still at their defaults", "IPAssignmentSettingData-Static", kEth0v4,
       "CIM_IPAssignmentSettingData", CMPI_RC_ERR_FAILED,
       "IPv4Address, SubnetMask or GatewayIPv4Address Parameters are Invalid"},
      {"the pending settings' own class", "StaticIPAssignmentSettingData1", kEth0v4,
       "CIM_StaticIPAssignmentSettingData", CMPI_RC_ERR_INVALID_PARAMETER,
       "Configuration Parameter is Invalid"},
      {"an endpoint that does not exist", "IPAssignmentSettingData-DHCP",
       "IPProtocolEndpoint9*Channel-3*eth7-4", "CIM_IPAssignmentSettingData", CMPI_RC_ERR_FAILED,
       "Input key properties are Invalid"},
      {"a setting that does not exist", "IPAssignmentSettingData-Auto", kEth0v4,
       "CIM_IPAssignmentSettingData", CMPI_RC_ERR_FAILED, "Input key properties are Invalid"},
      {"an existing setting that is neither", "DHCPSettingData1", kEth0v4,
       "CIM_IPAssignmentSettingData", CMPI_RC_ERR_INVALID_PARAMETER,
       "IPAssignmentSettingData InstanceID is Invalid"},
      {"a setting of another kind", "StaticIPAssignmentSettingData1", kEth0v4,
       "CIM_IPAssignmentSettingData", CMPI_RC_ERR_INVALID_PARAMETER,
       "IPAssignmentSettingData InstanceID is Invalid"},
  };
  // The first case needs the static settings at their defaults, so this loop has to run before
  // anything is pended below.
  for (const Case &c : cases) {
    Answer a = apply(c.setting, c.endpoint, c.setting_class);
    expect_failed(a, c.rc, c.message, c.what);
  }
  // Only the address is set, so the gateway is still the default "::", and one missing part is
  // enough to refuse the whole set.
  pend({{"IPv6Address", "2001:db8:0:1::77"}});
  expect_failed(apply("IPAssignmentSettingData-Static", kEth0v6), CMPI_RC_ERR_FAILED,
                "IPv6Address or GatewayIPv6Address Parameters are Invalid", "gateway ::");

  // The arguments are built by hand because apply always adds an endpoint.
  CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
  CMPIValue v;
  v.ref = path("CIM_IPAssignmentSettingData", {{"InstanceID", "IPAssignmentSettingData-DHCP"}});
  CMAddArg(in, "Configuration", &v, CMPI_ref);
  expect_failed(invoke(service(), "ApplySettingToIPProtocolEndpoint", in),
                CMPI_RC_ERR_INVALID_PARAMETER, "Endpoint Parameter is Invalid", "no endpoint");

  // An unknown method is turned down before a job is made, so the job id is empty and
  // expect_failed, which wants a job, does not fit here.
  Answer a = apply("IPAssignmentSettingData-DHCP", kEth0v4, "CIM_IPAssignmentSettingData",
                   "ApplySettingToEndpoint");
  EXPECT_EQ(a.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(a.message, "Invalid Method name");
  EXPECT_EQ(a.job, "");
  EXPECT_EQ(ipv4(1), kEth0Ipv4);
  EXPECT_EQ(ipv6(1), kEth0Ipv6);
}

// The BMC refuses part of a configuration: the channel keeps the one it had.
TEST_F(IpConfiguration, ARefusedStepLeavesTheChannelAsItWas) {
  pend({{"IPv4Address", "192.0.2.77"},
        {"SubnetMask", "255.0.255.0"},
        {"GatewayIPv4Address", "192.0.2.254"}});
  expect_failed(apply("IPAssignmentSettingData-Static", kEth0v4), CMPI_RC_ERR_INVALID_PARAMETER,
                "Failed to SetIPv4Address in StaticIPAssignmentSettingData",
                "a mask that is not contiguous");
  EXPECT_EQ(ipv4(1), kEth0Ipv4);

  // eth1 runs DHCP: a refused static setting puts it back on DHCP.
  pend({{"SubnetMask", "255.255.255.0"}});
  // Only the mask was pended anew. The address and gateway are still there from the refused
  // attempt above, so the set is complete and the refusal comes from the gateway command.
  bmcsim::set_fault({"LIBIPMI_HL_SetIPv4Gateway", bmcsim::FaultMode::kCompletionCode, 0xCC, 1});
  // The configuration of eth1 comes from a lease, so it is read before the attempt and compared
  // with afterwards. The source is part of the comparison, so ending up static with the same
  // address would fail.
  Ipv4 eth1 = ipv4(8);
  expect_failed(apply("IPAssignmentSettingData-Static", "IPProtocolEndpoint4*Channel-8*eth1-4"),
                CMPI_RC_ERR_INVALID_PARAMETER,
                "Failed to SetIPv4Address in StaticIPAssignmentSettingData", "a refused gateway");
  EXPECT_EQ(ipv4(8), eth1);
  EXPECT_EQ(file("/tmp/dhcp.eth1"), "198.51.100.1\n") << "still on its lease";

  pend({{"IPv6Address", "2001:db8:0:1::77"}, {"GatewayIPv6Address", "2001:db8:0:1::fe"}}, 56);
  bmcsim::set_fault({"LIBIPMI_HL_SetIPv6Gateway", bmcsim::FaultMode::kCompletionCode, 0xCC, 1});
  expect_failed(apply("IPAssignmentSettingData-Static", kEth0v6), CMPI_RC_ERR_INVALID_PARAMETER,
                "Failed to SetIPv4Address in StaticIPAssignmentSettingData",
                "a refused IPv6 gateway");
  EXPECT_EQ(ipv6(1), kEth0Ipv6);
  bmcsim::set_fault({"LIBIPMI_HL_SetIPv6Prefix", bmcsim::FaultMode::kCompletionCode, 0xCC, 1});
  // Nothing is pended again before this attempt; it works only because the refused one left its
  // settings in the row. The prefix has a message of its own, while the address and gateway steps
  // share one text for both families.
  expect_failed(apply("IPAssignmentSettingData-Static", kEth0v6), CMPI_RC_ERR_INVALID_PARAMETER,
                "Failed to SetIPv6Prefix in StaticIPAssignmentSettingData",
                "a refused IPv6 prefix");
  EXPECT_EQ(ipv6(1), kEth0Ipv6);
  EXPECT_EQ(enumerate("CIM_StaticIPAssignmentSettingData").size(), 1u);
  EXPECT_EQ(prop(enumerate("CIM_StaticIPAssignmentSettingData")[0], "IPv6Address"),
            "2001:db8:0:1::77")
      << "settings that were not applied stay pending";

  bmcsim::set_fault({"LIBIPMI_HL_SetIPv4Source", bmcsim::FaultMode::kCompletionCode, 0xC3, 1});
  // Here the very step that selects the address source is refused, and the channel must still be
  // static with its old values.
  expect_failed(apply("IPAssignmentSettingData-DHCP", kEth0v4), CMPI_RC_ERR_INVALID_PARAMETER,
                "Failed in SetProperty in StaticIPAssignmentSettingData - Set Se",
                "a refused switch to DHCP");
  EXPECT_EQ(ipv4(1), kEth0Ipv4);
}

}  // namespace
}  // namespace nettest
