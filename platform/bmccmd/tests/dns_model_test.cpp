// The DNS client of the simulated BMC with the LAN model: what its settings
// take from DHCP comes from the leases of the interface they name, only
// while that interface runs DHCP; choices of no interface are refused; and
// the fixture's DNS offers are checked when seeded.

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "sim_test.h"

namespace {

class BmccmdDnsModelTest : public SimTest {
 protected:
  // The three servers the client uses, as texts ("" for an empty slot).
  std::vector<std::string> servers() {
    std::vector<std::string> out;
    for (uint8_t i = 1; i <= LIBIPMI_DNS_SERVERS; ++i) {
      uint8_t a[16] = {}, length = 0;
      EXPECT_EQ(LIBIPMI_HL_ZOQGetDNSIPAddress(&session_, i, a, &length, 500), 0);
      char text[INET6_ADDRSTRLEN] = {};
      inet_ntop(length == 16 ? AF_INET6 : AF_INET, a, text, sizeof text);
      out.push_back(std::string(text) == "0.0.0.0" ? "" : text);
    }
    return out;
  }
  std::string domain() {
    char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE];
    for (uint8_t b = 1; b <= LIBIPMI_DNS_DOMAIN_BLOCKS; ++b)
      EXPECT_EQ(LIBIPMI_HL_ZOQGetDNSDomainName(&session_, b, name + 64 * (b - 1), 500), 0);
    DNSDomainSetting_T setting{};
    EXPECT_EQ(LIBIPMI_HL_ZOQGetDNSDomainSetting(&session_, &setting, 500), 0);
    EXPECT_EQ(setting.DomainNameLen, std::string(name).size()) << "length and name agree";
    return name;
  }
  std::string host() {
    DNSHostSetting_T h{};
    EXPECT_EQ(LIBIPMI_HL_ZOQGetDNSHostSetting(&session_, &h, 500), 0);
    EXPECT_EQ(h.HostNameLen, std::string(h.HostName).size());
    return h.HostName;
  }
  int from_dhcp(uint8_t iface, uint8_t priority) {
    DNSSetting_T s{1, iface, priority};
    DNSDomainSetting_T d{1, iface, priority, 0};
    DNSHostSetting_T h{};
    EXPECT_EQ(LIBIPMI_HL_ZOQGetDNSHostSetting(&session_, &h, 500), 0);
    h.HostSetting = 1;
    int r = LIBIPMI_HL_ZOQSetDNSSetting(&session_, &s, 500);
    if (r == 0) r = LIBIPMI_HL_ZOQSetDNSDomainSetting(&session_, &d, 500);
    if (r == 0) r = LIBIPMI_HL_ZOQSetDNSHostSetting(&session_, &h, 500);
    return r;
  }
};

TEST_F(BmccmdDnsModelTest, DhcpChoicesComeFromTheLeasesOfTheInterface) {
  // Explicit values, as seeded.
  EXPECT_EQ(servers(), (std::vector<std::string>{"192.0.2.53", "192.0.2.54", "2001:db8:0:1::53"}));
  EXPECT_EQ(domain(), "bmc.example.com");
  EXPECT_EQ(host(), "bmc-sim");

  // eth1 (index 1) runs DHCP for both families: its IPv4 lease first, then
  // its IPv6 lease; the names of the first lease that gives one.
  ASSERT_EQ(from_dhcp(1, 1), 0);
  EXPECT_EQ(servers(),
            (std::vector<std::string>{"198.51.100.53", "198.51.100.54", "2001:db8:0:8::53"}));
  EXPECT_EQ(domain(), "lab.example.net");
  EXPECT_EQ(host(), "bmc-lab-23");
  ASSERT_EQ(from_dhcp(1, 2), 0);
  EXPECT_EQ(servers(),
            (std::vector<std::string>{"2001:db8:0:8::53", "198.51.100.53", "198.51.100.54"}));
  EXPECT_EQ(domain(), "lab6.example.net");
  EXPECT_EQ(host(), "bmc-lab-23") << "the IPv6 lease gives no host name";

  // A channel switched to a static address takes its lease away.
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_STATIC, 8, 30), 0);
  EXPECT_EQ(servers(), (std::vector<std::string>{"2001:db8:0:8::53", "", ""}));
  EXPECT_EQ(domain(), "lab6.example.net");

  // eth0 runs static addresses: no lease, nothing from DHCP; the host name
  // the client was given stays.
  ASSERT_EQ(from_dhcp(0, 1), 0);
  EXPECT_EQ(servers(), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(domain(), "");
  EXPECT_EQ(host(), "bmc-lab-23");

  // Back to explicit values: what was written before is there again.
  DNSSetting_T explicit_servers{0, 0, 0};
  ASSERT_EQ(LIBIPMI_HL_ZOQSetDNSSetting(&session_, &explicit_servers, 500), 0);
  EXPECT_EQ(servers()[0], "192.0.2.53");
}

TEST_F(BmccmdDnsModelTest, ChoicesOfNoInterfaceAreRefused) {
  struct {
    DNSSetting_T setting;
    int result;
  } cases[] = {
      {{1, 7, 1}, LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD)},  // no interface 7
      {{1, 1, 3}, LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD)},  // no priority 3
      {{1, 1, 0}, LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD)},
      {{0, 7, 3}, 0},  // explicit servers: the choice bytes are not used
      {{1, 2, 1}, 0},  // the bond's index
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.setting.DHCPInterface) + "/" +
                 std::to_string(c.setting.DHCPIPPriority));
    EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSSetting(&session_, &c.setting, 500), c.result);
    DNSDomainSetting_T domain{c.setting.DHCPEnable, c.setting.DHCPInterface,
                              c.setting.DHCPIPPriority, 0};
    EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSDomainSetting(&session_, &domain, 500), c.result);
  }
}

TEST_F(BmccmdDnsModelTest, LeasedNamesAreText) {
  // Names are kept as text, whatever they hold (refused fixtures are in
  // robustness_test).
  auto fixture = default_fixture();
  fixture["lan"]["channels"][1]["ipv4"]["dhcp"]["domain_name"] = "$(reboot);../../etc";
  fixture["dns"]["domain_from_dhcp"] = true;
  reseed(fixture);
  EXPECT_EQ(domain(), "$(reboot);../../etc");
}

}  // namespace
