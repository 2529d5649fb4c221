// The network classes end to end: a staged root with the default server,
// cimomd on an ephemeral loopback port, driven by wbemcli.  What a client
// changes is checked both through CIM and in the simulated BMC itself.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libbmccmd.h"
#include "wbem_suite.h"

namespace {

// The scoping keys shared by the service, endpoint and port names below. Callers append them after
// the object's own keys and supply the separating comma themselves.
constexpr const char *kScope =
    "SystemCreationClassName=\"CIM_SPComputerSystem\",SystemName=\"IPMI Controller 32\"";

// One staged root and one daemon for the program; the root is this
// process's BMC_SYSROOT too.
class NetworkE2E : public cimom_test::WbemSuite<NetworkE2E> {
 protected:
  // Runs wbemcli with the object's URL in place of "@" in the arguments.
  static cimom_test::Run wbemcli(const std::string &op, const std::string &object,
                                 const std::vector<std::string> &more = {}) {
    // The order is operation, options, object URL, then the operation's own arguments, such as the
    // new property values for "mi" or the method call for "cm".
    std::vector<std::string> argv = {cimom_test::wbemcli(), op};
    if (op == "ei") argv.push_back("-nl");
    argv.push_back(daemon_->url(object));
    argv.insert(argv.end(), more.begin(), more.end());
    return cimom_test::run(argv);
  }
  static void expect_all(const cimom_test::Run &r, const std::vector<std::string> &texts,
                         const std::string &what) {
    // These are plain substring searches: order and additional output do not matter, and each
    // missing text is reported separately. The exit status is not looked at here, so callers check
    // it where it counts.
    for (const std::string &t : texts)
      EXPECT_NE(r.output.find(t), std::string::npos) << what << ": no " << t << "\n" << r.output;
  }

  // The IPv4 configuration of a channel as the simulated BMC reports it:
  // "source address/mask gateway".
  static std::string bmc_ipv4(uint8_t channel) {
    // The session is opened in the test process, not through the daemon. It reaches the same
    // simulated BMC because both use the same staged root, which gives a view independent of the
    // CIM providers.
    IPMISession s{};
    uint8_t privilege = IPMI_PRIV_ADMIN;
    // Failures are returned as text, so a comparison in a test shows "no session" as the actual
    // value instead of an address.
    if (LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30) != 0)
      return "no session";
    uint8_t source = 0, a[4], m[4], g[4];
    int rc = LIBIPMI_HL_GetIPv4NetworkCfg(&s, &source, a, m, g, channel, 30);
    // Closed before the result is examined, so the early return for a failed query does not leave
    // the session open. The address arrays are uninitialised and may be read only after that
    // check.
    LIBIPMI_CloseSession(&s);
    if (rc != 0) return "no answer";
    char at[16], mt[16], gt[16];
    inet_ntop(AF_INET, a, at, sizeof at);
    inet_ntop(AF_INET, m, mt, sizeof mt);
    inet_ntop(AF_INET, g, gt, sizeof gt);
    return std::to_string(source) + " " + at + "/" + mt + " " + gt;
  }

  // The BMC's DNS client as its commands report it: "<first two servers>
  // <domain name> <host name>".
  static std::string bmc_dns() {
    IPMISession s{};
    uint8_t privilege = IPMI_PRIV_ADMIN;
    if (LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30) != 0)
      return "no session";
    std::string out;
    // Results are combined with OR, so one failing call is enough to make the final check fail,
    // while the remaining calls still run and the session is closed on a single path.
    int rc = 0;
    for (uint8_t i = 1; i <= 2; ++i) {
      uint8_t a[16] = {}, length = 0;
      rc |= LIBIPMI_HL_ZOQGetDNSIPAddress(&s, i, a, &length, 500);
      char text[INET6_ADDRSTRLEN] = {};
      // The reported length picks the family: 16 bytes are formatted as IPv6, any other length as
      // IPv4.
      inet_ntop(length == 16 ? AF_INET6 : AF_INET, a, text, sizeof text);
      out += std::string(i > 1 ? "," : "") + text;
    }
    char domain[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
    // Blocks are numbered from 1 and each is placed 64 bytes after the one before: block 1 at
    // offset 0, block 2 at offset 64. The zeroed buffer lets the pieces read as one string.
    for (uint8_t b = 1; b <= LIBIPMI_DNS_DOMAIN_BLOCKS; ++b)
      rc |= LIBIPMI_HL_ZOQGetDNSDomainName(&s, b, domain + 64 * (b - 1), 500);
    DNSHostSetting_T host{};
    rc |= LIBIPMI_HL_ZOQGetDNSHostSetting(&s, &host, 500);
    LIBIPMI_CloseSession(&s);
    if (rc != 0) return "no answer";
    return out + " " + domain + " " + host.HostName;
  }

  // Builds the method argument for "cm": the method name, then two object references as its
  // parameters, each with its namespace. The endpoint needs its full key set, while the setting is
  // identified by its InstanceID alone.
  static std::string apply(const char *setting, const char *endpoint) {
    return std::string(
               "ApplySettingToIPProtocolEndpoint.Configuration=root/cimv2:"
               "CIM_IPAssignmentSettingData.InstanceID=\"") +
           setting + "\",Endpoint=root/cimv2:CIM_IPProtocolEndpoint.Name=\"" + endpoint +
           "\",CreationClassName=\"CIM_IPProtocolEndpoint\"," + kScope;
  }
};

// The expected values are those of the unchanged default server. The root and the daemon are
// shared by the whole program, so this has to run before the tests below that change addresses and
// DNS settings.
TEST_F(NetworkE2E, EveryClassListsTheBmcsInterfaces) {
  struct Case {
    const char *cls;
    std::vector<std::string> expected;
  } cases[] = {
      {"CIM_EthernetPort",
       {"DeviceID=\"EthernetPort1:eth0:0\"", "DeviceID=\"EthernetPort2:eth1:1\"",
        "-PermanentAddress=\"02005E100002\"", "-Speed=838860800",
        "-NetworkAddresses=\"02005E100001\""}},
      {"CIM_LANEndpoint", {"Name=\"LANEndpoint-eth0\"", "-LANID=\"20\""}},
      {"CIM_PortController", {"DeviceID=\"PortController-1.0.0\"", "-ControllerType=2"}},
      {"CIM_IPProtocolEndpoint",
       {"-IPv4Address=\"192.0.2.10\"", "-IPv6Address=\"2001:db8:0:1::10\"",
        "Name=\"IPProtocolEndpoint4*Channel-8*eth1-4\"", "-IPv6SubnetPrefixLength=64"}},
      {"CIM_IPAssignmentSettingData",
       {"InstanceID=\"IPAssignmentSettingData-DHCP\"",
        "InstanceID=\"IPAssignmentSettingData-Static\"",
        "InstanceID=\"StaticIPAssignmentSettingData1\"", "InstanceID=\"DHCPSettingData2\""}},
      {"CIM_StaticIPAssignmentSettingData", {"-IPv4Address=\"0.0.0.0\"", "-IPv6AddressType=2"}},
      {"CIM_IPConfigurationService", {"Name=\"IPConfigurationService1\""}},
      {"CIM_DHCPCapabilities", {"-OptionsSupported=3,8,14,17", "-IPv6OptionsSupported=3"}},
      {"CIM_DHCPProtocolEndpoint",
       {"Name=\"DHCPProtocolEndpoint*Channel-1*eth0-4\"",
        "Name=\"DHCPProtocolEndpoint*Channel-8*eth1-6\"", "-ClientState=8"}},
      {"CIM_DHCPSettingData", {"-ElementName=\"DHCP v6 Settings\""}},
      {"CIM_DNSGeneralSettingData", {"-DNSSuffixesToAppend=\"bmc.example.com\""}},
      {"CIM_DNSProtocolEndpoint",
       {"Name=\"DNSProtocolEndpoint1\"", "-Hostname=\"bmc-sim\"",
        "-RegisterThisConnectionsAddress=TRUE"}},
      {"CIM_DNSSettingData",
       {"-DNSServerAddresses=\"192.0.2.53\",\"192.0.2.54\",\"2001:db8:0:1::53\"",
        "-DomainName=\"bmc.example.com\""}},
      {"CIM_RemoteServiceAccessPoint",
       {"Name=\"RemoteServiceAccessPoint:Other*MediaRedirection*RemoteMediaRedirection\"",
        "-AccessInfo=\"192.0.2.80\"", "Name=\"RemoteServiceAccessPoint:DNS-3*Channel-8*eth1-6\"",
        "-AccessInfo=\"2001:db8:0:8::1\"", "-InfoFormat=4"}},
      {"CIM_TCPProtocolEndpoint",
       {"Name=\"TCP*ssh*Configured*192.0.2.10-22\"", "-PortNumber=7582",
        "-ElementName=\"TCP Endpoint for listening port 443\""}},
  };
  for (const Case &c : cases) {
    cimom_test::Run r = wbemcli("ei", c.cls);
    // Not fatal, so a class that fails does not hide the results of the classes after it.
    EXPECT_EQ(r.status, 0) << c.cls << "\n" << r.output;
    expect_all(r, c.expected, c.cls);
  }
}

TEST_F(NetworkE2E, StaticSettingsAndDhcpAreAppliedToTheBmc) {
  const std::string pending =
      "CIM_StaticIPAssignmentSettingData.InstanceID=\"StaticIPAssignmentSettingData1\"";
  // The std::string wrapper is needed because two character pointers cannot be joined with +.
  const std::string service = std::string(
                                  "CIM_IPConfigurationService.Name=\"IPConfigurationService1\","
                                  "CreationClassName=\"CIM_IPConfigurationService\",") +
                              kScope;
  // Fixes the starting point: the source is static and the address is the default one, so the
  // later differences come from this test's own calls.
  ASSERT_EQ(bmc_ipv4(1), "1 192.0.2.10/255.255.255.0 192.0.2.1");

  // This only fills the pending row. The BMC takes the values when the method call below applies
  // the static setting to an endpoint.
  cimom_test::Run r = wbemcli("mi", pending,
                              {"IPv4Address=\"192.0.2.77\",SubnetMask=\"255.255.0.0\","
                               "GatewayIPv4Address=\"192.0.2.254\""});
  ASSERT_EQ(r.status, 0) << r.output;
  r = wbemcli("cm", service,
              {apply("IPAssignmentSettingData-Static", "IPProtocolEndpoint1*Channel-1*eth0-4")});
  EXPECT_EQ(r.status, 0) << r.output;
  expect_all(r, {"ApplySettingToIPProtocolEndpoint: 0", "Job (reference):"}, "static apply");
  // Address, mask and gateway have all moved from the pending row to channel 1, and the source
  // stays 1.
  EXPECT_EQ(bmc_ipv4(1), "1 192.0.2.77/255.255.0.0 192.0.2.254");
  expect_all(wbemcli("ei", "CIM_IPProtocolEndpoint"), {"-IPv4Address=\"192.0.2.77\""},
             "endpoints after the static apply");
  // Applying uses up the pending settings: the row still exists, but its address is back at the
  // default.
  expect_all(wbemcli("gi", pending), {"IPv4Address=\"0.0.0.0\""}, "no longer pending");

  // A bad value is refused and changes nothing.
  r = wbemcli("mi", pending, {"IPv4Address=\"192.0.2.300\""});
  EXPECT_NE(r.status, 0);
  expect_all(r, {"IPv4Address Parameter is Invalid"}, "bad address");

  // The same method on the same endpoint; only the referenced setting selects DHCP instead of the
  // static values.
  r = wbemcli("cm", service,
              {apply("IPAssignmentSettingData-DHCP", "IPProtocolEndpoint1*Channel-1*eth0-4")});
  EXPECT_EQ(r.status, 0) << r.output;
  expect_all(r, {"ApplySettingToIPProtocolEndpoint: 0"}, "DHCP apply");
  // The source changes from 1 to 2, and the mask and gateway are no longer the static ones applied
  // above, so the whole configuration was replaced and not just the address.
  EXPECT_EQ(bmc_ipv4(1), "2 192.0.2.100/255.255.255.0 192.0.2.1") << "the DHCP server's lease";
  expect_all(wbemcli("ei", "CIM_IPProtocolEndpoint"), {"-IPv4Address=\"192.0.2.100\""},
             "endpoints after the switch to DHCP");
  expect_all(wbemcli("ei", "CIM_DHCPProtocolEndpoint"), {"-ClientState=8"},
             "the client has its lease");
}

TEST_F(NetworkE2E, DnsChangesReachTheBmcAndAreReadBack) {
  const std::string settings = "CIM_DNSSettingData.InstanceID=\"DNSSettingData1\"";
  const std::string general = "CIM_DNSGeneralSettingData.InstanceID=\"DNSGeneralSettingData1\"";
  // Only the first two servers appear here, as bmc_dns() asks for no more. The third configured
  // server, an IPv6 one, is visible through CIM alone.
  ASSERT_EQ(bmc_dns(), "192.0.2.53,192.0.2.54 bmc.example.com bmc-sim");

  // An array property is given as several quoted values separated by commas, and the next property
  // name ends the list. One call changes the servers, the host name and the domain together.
  cimom_test::Run r = wbemcli("mi", settings,
                              {"DNSServerAddresses=\"10.1.1.1\",\"10.1.1.2\","
                               "RequestedHostname=\"bmc-rack7\",DomainName=\"corp.example.org\""});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(bmc_dns(), "10.1.1.1,10.1.1.2 corp.example.org bmc-rack7");
  // Two servers were sent but three are read back: the new ones take the first two places and the
  // IPv6 server in the third is kept.
  expect_all(wbemcli("gi", settings),
             {"DNSServerAddresses=\"10.1.1.1\",\"10.1.1.2\",\"2001:db8:0:1::53\"",
              "RequestedHostname=\"bmc-rack7\"", "DomainName=\"corp.example.org\""},
             "settings after the change");

  // A refused value changes nothing.
  r = wbemcli("mi", settings, {"RequestedHostname=\"rack7.corp\""});
  EXPECT_NE(r.status, 0);
  expect_all(r, {"Hostname can contain only alpha, numerics, hyphen and underscore"}, "bad host");
  EXPECT_EQ(bmc_dns(), "10.1.1.1,10.1.1.2 corp.example.org bmc-rack7");

  // The suffix is the domain name, for every DNS class.
  r = wbemcli("mi", general, {"DNSSuffixesToAppend=\"lab.example.net\""});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(bmc_dns(), "10.1.1.1,10.1.1.2 lab.example.net bmc-rack7");
  expect_all(wbemcli("ei", "CIM_DNSProtocolEndpoint"),
             {"-DomainName=\"lab.example.net\"", "-DNSSuffixesToAppend=\"lab.example.net\""},
             "endpoint after the suffix change");

  // Four servers, the entries the settings hold, are taken (the BMC keeps
  // the first two); a fifth is refused and changes nothing.
  r = wbemcli("mi", settings,
              {"DNSServerAddresses=\"10.1.1.3\",\"10.1.1.4\",\"10.1.1.5\",\"10.1.1.6\""});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(bmc_dns(), "10.1.1.3,10.1.1.4 lab.example.net bmc-rack7");
  r = wbemcli("mi", settings,
              {"DNSServerAddresses=\"10.1.1.7\",\"10.1.1.8\",\"10.1.1.9\",\"10.1.1.10\","
               "\"10.1.1.11\""});
  EXPECT_NE(r.status, 0);
  expect_all(r, {"DNSServerAddresses Parameter is Invalid"}, "five servers");
  EXPECT_EQ(bmc_dns(), "10.1.1.3,10.1.1.4 lab.example.net bmc-rack7");
}

TEST_F(NetworkE2E, TcpEndpointsShowTheConnectionTables) {
  // "ein" returns only the object names, so the connection has to be readable from the Name key:
  // service, state, local address and port, then the remote address and port for established
  // connections. Listening entries end after the local port.
  cimom_test::Run r = wbemcli("ein", "CIM_TCPProtocolEndpoint");
  // Fatal because the last check looks for the absence of an address, which the output of a failed
  // command would also satisfy.
  ASSERT_EQ(r.status, 0) << r.output;
  expect_all(
      r,
      {"TCP*https*Established*2001:db8:0:1::10-443*2001:db8:0:1::77-51512",
       "TCP*https*Established*192.0.2.10-443*192.0.2.78-50220",
       "TCP*kvm-secure*Established*192.0.2.10-7582*192.0.2.77-50412",
       "TCP*http*Listening*2001:db8:0:8::23-80", "TCP*cd-media*Listening*198.51.100.23-5120"},
      "TCP endpoints");
  EXPECT_EQ(r.output.find("192.168.0.120"), std::string::npos) << "not the BMC's address";
}

TEST_F(NetworkE2E, PortDisableEnableRoundTrip) {
  const std::string eth1 = std::string(
                               "CIM_EthernetPort.DeviceID=\"EthernetPort2:eth1:1\","
                               "CreationClassName=\"CIM_EthernetPort\",") +
                           kScope;
  // For each requested state, answer is what the method call prints and port is what the port
  // shows when read afterwards.
  struct Step {
    int state;
    std::vector<std::string> answer, port;
  } steps[] = {
      {3, {"RequestStateChange: 0"}, {"EnabledState=3", "RequestedState=3"}},
      {3, {"This EthernetPort is already disabled"}, {"EnabledState=3"}},
      {2, {"RequestStateChange: 0"}, {"EnabledState=2", "RequestedState=2"}},
  };
  // The order matters: 3 disables the port, a second 3 is answered with a message and leaves it
  // disabled, and 2 enables it again. The port therefore ends the test enabled on the shared
  // server.
  for (const Step &s : steps) {
    std::string what = "RequestedState " + std::to_string(s.state);
    cimom_test::Run r =
        wbemcli("cm", eth1, {"RequestStateChange.RequestedState=" + std::to_string(s.state)});
    // The outcome is judged by the printed text and not by the exit status, since the repeated
    // request is expected to be turned down.
    expect_all(r, s.answer, what);
    expect_all(wbemcli("gi", eth1), s.port, what);
  }
}

}  // namespace
