// The DHCP classes: the client endpoints of the default server's interfaces
// and of the bond, and the fixed capabilities and settings.

#include "NetworkRoot.h"

namespace nettest {
namespace {

// Writing each endpoint as one line of text lets a test compare the whole enumeration in one
// assertion. The comparison covers the order and the number of instances too, so an extra or
// missing client fails it just as a wrong state does. An endpoint enabled with a lease reads
// "2/2/8", one enabled without a lease "2/2/0", and one that is not enabled "3/3/0".
class Dhcp : public NetworkRoot {
 protected:
  // "Name EnabledState/RequestedState/ClientState" of every endpoint.
  std::vector<std::string> endpoints() {
    std::vector<std::string> out;
    for (const CMPIInstance *e : enumerate("CIM_DHCPProtocolEndpoint"))
      out.push_back(prop(e, "Name") + " " + std::to_string(number(e, "EnabledState")) + "/" +
                    std::to_string(number(e, "RequestedState")) + "/" +
                    std::to_string(number(e, "ClientState")));
    return out;
  }
};

TEST_F(Dhcp, ClientsOfTheDefaultServer) {
  EXPECT_EQ(endpoints(), (std::vector<std::string>{
                             "DHCPProtocolEndpoint*Channel-1*eth0-4 3/3/0",
                             "DHCPProtocolEndpoint*Channel-1*eth0-6 3/3/0",
                             "DHCPProtocolEndpoint*Channel-8*eth1-4 2/2/8",
                             "DHCPProtocolEndpoint*Channel-8*eth1-6 2/2/8",
                         }));
  // Index 3 is the eth1-6 endpoint, by the order asserted just above.
  const CMPIInstance *v6 = enumerate("CIM_DHCPProtocolEndpoint")[3];
  EXPECT_EQ(prop(v6, "OtherTypeDescription"), "DHCPv6");
  EXPECT_EQ(prop(v6, "ElementName"), "End point dedicated to DHCPv6 protocol");
  EXPECT_EQ(number(v6, "ProtocolIFType"), 1);
  EXPECT_EQ(names("CIM_DHCPProtocolEndpoint").size(), 4u);

  // A DHCPv6 client without a lease; an interface without an IPv4 address
  // keeps its DHCPv6 client only.
  auto bmc = default_bmc();
  // Entry 0 of the channels is eth0 on Channel-1, so its "-4" line is the one missing from the
  // list below, while its "-6" line stays.
  bmc["lan"]["channels"][0]["ipv4"]["address"] = "0.0.0.0";
  reseed(bmc);
  // Without this lease file only the client state of eth1-6 drops, from 8 to 0; its enabled and
  // requested states stay at 2.
  std::filesystem::remove(root_.path() / "tmp/eth1.dhcpv6");
  EXPECT_EQ(endpoints(), (std::vector<std::string>{
                             "DHCPProtocolEndpoint*Channel-1*eth0-6 3/3/0",
                             "DHCPProtocolEndpoint*Channel-8*eth1-4 2/2/8",
                             "DHCPProtocolEndpoint*Channel-8*eth1-6 2/2/0",
                         }));
}

// With the bond enabled, bond0 on Channel-1 stands in place of both Ethernet interfaces. The one
// IPv6 address left here is link-local, which does not count for the bond, so only its "-4" client
// is listed.
TEST_F(Dhcp, TheBondWithoutAnIpv6AddressHasNoDhcpv6Client) {
  auto bmc = default_bmc();
  bmc["lan"]["bond"]["enabled"] = true;
  bmc["lan"]["channels"][0]["ipv6"]["addresses"] = {
      {{"address", "fe80::ff:fe10:1"}, {"prefix", 64}}};
  reseed(bmc);
  EXPECT_EQ(endpoints(),
            (std::vector<std::string>{"DHCPProtocolEndpoint*Channel-1*bond0-4 3/3/0"}));

  // An Ethernet interface without an IPv6 address keeps its DHCPv6 client.
  bmc["lan"]["bond"]["enabled"] = false;
  // The channel still has just the link-local address, so the count of four shows that the missing
  // "-6" client is particular to the bond.
  reseed(bmc);
  EXPECT_EQ(endpoints().size(), 4u);
}

// An IPv4 configuration that cannot be read is no address on an Ethernet
// interface, but ends the walk for the bond.
TEST_F(Dhcp, AFailedIpv4ReadFailsOnlyTheBond) {
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_HL_GetIPv4NetworkCfg", bmcsim::FaultMode::kCompletionCode, 0xC3, -1}));
  // Both "-4" lines go, even that of eth1, which has a lease, while the "-6" lines keep the states
  // they have on the default server.
  EXPECT_EQ(endpoints(), (std::vector<std::string>{
                             "DHCPProtocolEndpoint*Channel-1*eth0-6 3/3/0",
                             "DHCPProtocolEndpoint*Channel-8*eth1-6 2/2/8",
                         }));
  auto bmc = default_bmc();
  bmc["lan"]["bond"]["enabled"] = true;
  reseed(bmc);
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_HL_GetIPv4NetworkCfg", bmcsim::FaultMode::kCompletionCode, 0xC3, -1}));
  om::Status st;
  // The status is what tells this failed walk from a server that simply has no clients.
  EXPECT_TRUE(enumerate("CIM_DHCPProtocolEndpoint", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_EQ(endpoints().size(), 2u) << "the bond's two clients once the read succeeds";
}

TEST_F(Dhcp, CapabilitiesAndSettings) {
  auto capabilities = enumerate("CIM_DHCPCapabilities");
  ASSERT_EQ(capabilities.size(), 1u);
  EXPECT_EQ(prop(capabilities[0], "InstanceID"), "DHCPCapabilities1");
  EXPECT_EQ(ints(capabilities[0], "OptionsSupported"), (std::vector<long long>{3, 8, 14, 17}));
  // The braces make a list holding the single value 3, not a list of three zeros.
  EXPECT_EQ(ints(capabilities[0], "IPv6OptionsSupported"), std::vector<long long>{3});
  EXPECT_EQ(number(capabilities[0], "ElementNameEditSupported"), 0);

  om::Status st;
  const CMPIInstance *v6 =
      get(path("CIM_DHCPSettingData", {{"InstanceID", "DHCPSettingData2"}}), &st);
  ASSERT_NE(v6, nullptr) << st.message;
  EXPECT_EQ(number(v6, "AddressOrigin"), 7);
  EXPECT_EQ(prop(v6, "ElementName"), "DHCP v6 Settings");
  // The second get reuses st, so the message checked next belongs to the instance that does not
  // exist.
  EXPECT_EQ(get(path("CIM_DHCPSettingData", {{"InstanceID", "DHCPSettingData3"}}), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

}  // namespace
}  // namespace nettest
