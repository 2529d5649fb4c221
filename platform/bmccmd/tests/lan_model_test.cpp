// The LAN model of the simulated BMC beyond plain set-and-get: what a switch
// of the address source does to a channel's addresses and to the DHCP lease
// files, the kinds of IPv6 addresses, and the refusal to cut the BMC off
// its network.

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "sim_test.h"

namespace {

// Switches address sources, interfaces and the bond through library calls, then checks the outcome
// from two sides: what the getters report, and which DHCP lease files stand under the test's root.
// The helpers turn raw address bytes into text, so that an expectation reads like the address it
// means. Tests that need another network edit the default fixture's JSON and reseed in mid-test,
// so what follows starts from the fixture's values again.
class BmccmdLanModelTest : public SimTest {
 protected:
  // One call fetches the whole configuration; mask, gateway and source are handed out only where
  // the caller gave a pointer. A failed get is recorded but does not end the test.
  std::string ipv4(uint8_t channel, std::string *mask = nullptr, std::string *gateway = nullptr,
                   uint8_t *source = nullptr) {
    uint8_t s = 0, a[4] = {}, m[4] = {}, g[4] = {};
    EXPECT_EQ(LIBIPMI_HL_GetIPv4NetworkCfg(&session_, &s, a, m, g, channel, 30), 0);
    if (mask) *mask = text(AF_INET, m);
    if (gateway) *gateway = text(AF_INET, g);
    if (source) *source = s;
    return text(AF_INET, a);
  }
  // Every IPv6 address of the channel, in the block's order, "address/prefix".
  std::vector<std::string> ipv6_block(uint8_t channel) {
    IPv6AddressBlock_T block{};
    uint8_t count = 0;
    EXPECT_EQ(LIBIPMI_HL_GetAllIPv6Addresses(&session_, channel, &block, &count, 30), 0);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
      out.push_back(text(AF_INET6, block.Address[i]) + "/" + std::to_string(block.Prefix[i]));
    return out;
  }
  std::string configured_ipv6(uint8_t channel) {
    uint8_t source = 0, a[16] = {}, prefix = 0, g[16] = {};
    EXPECT_EQ(LIBIPMI_HL_GetIPv6NetworkCfg(&session_, &source, a, &prefix, g, channel, 30), 0);
    return text(AF_INET6, a);
  }
  // The lease file's text, "<none>" when there is none.
  std::string file(const std::string &bmc_path) {
    // Plain concatenation keeps the absolute BMC path below the test's root; the / operator of
    // std::filesystem would drop the root in front of an absolute path.
    std::ifstream in(root_ + bmc_path);
    if (!in) return "<none>";
    std::string word;
    in >> word;
    return word;
  }
  static std::string text(int family, const uint8_t *bytes) {
    // Room for the longest IPv6 text and its NUL, hence for IPv4 too. inet_ntop writes the
    // shortened form, so expected addresses must be spelled with "::" where it applies.
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, bytes, out, sizeof out);
    return out;
  }
  int set_enable(uint8_t index, uint8_t value) {
    return LIBIPMI_HL_SetLANEnable(&session_, index, value, 30);
  }
  int set_bond(uint8_t enable) {
    BondConfig_T config{};
    // The set takes a whole configuration, so the present one is read first and goes back with
    // nothing but Enable changed.
    EXPECT_EQ(LIBIPMI_HL_GetBondEnable(&session_, 0, &config, 30), 0);
    config.Enable = enable;
    return LIBIPMI_HL_SetBondEnable(&session_, &config, 30);
  }
};

TEST_F(BmccmdLanModelTest, TheFixturesLeasesLeaveTheirFiles) {
  EXPECT_EQ(file("/tmp/dhcp.eth1"), "198.51.100.1");
  EXPECT_EQ(file("/tmp/eth1.dhcpv6"), "2001:db8:0:8::1");
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "<none>") << "eth0 is static";
  EXPECT_EQ(file("/tmp/eth0.dhcpv6"), "<none>");
  EXPECT_EQ(file("/tmp/dhcp.bond0"), "<none>") << "bonding is off";
  EXPECT_EQ(configured_ipv6(8), "2001:db8:0:8::23") << "the leased address";
}

TEST_F(BmccmdLanModelTest, Ipv4SourceSwitchTakesAndKeepsTheLease) {
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_DHCP, 1, 30), 0);
  std::string mask, gateway;
  uint8_t source = 0;
  EXPECT_EQ(ipv4(1, &mask, &gateway, &source), "192.0.2.100");
  EXPECT_EQ(mask, "255.255.255.0");
  EXPECT_EQ(gateway, "192.0.2.1");
  EXPECT_EQ(source, LIBIPMI_IP_SOURCE_DHCP);
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "192.0.2.2");

  // Going back to static removes the lease file but does not bring back the address the channel
  // had before DHCP.
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_STATIC, 1, 30), 0);
  EXPECT_EQ(ipv4(1, nullptr, nullptr, &source), "192.0.2.100") << "the lease stays as static";
  EXPECT_EQ(source, LIBIPMI_IP_SOURCE_STATIC);
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "<none>");

  // A network without a DHCP server leaves a DHCP channel without address.
  auto fixture = default_fixture();
  // channels[0] is a position in the JSON array and describes channel number 1, the one switched
  // below.
  fixture["lan"]["channels"][0]["ipv4"].erase("dhcp");
  reseed(fixture);
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_DHCP, 1, 30), 0);
  EXPECT_EQ(ipv4(1, &mask, &gateway), "0.0.0.0");
  EXPECT_EQ(mask, "0.0.0.0");
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "<none>");
}

TEST_F(BmccmdLanModelTest, Ipv6SourceSwitchReplacesTheConfiguredAddress) {
  EXPECT_EQ(ipv6_block(1), (std::vector<std::string>{"2001:db8:0:1::10/64", "fe80::ff:fe10:1/64"}));
  ASSERT_EQ(LIBIPMI_HL_SetIPv6Source(&session_, LIBIPMI_IP_SOURCE_DHCP, 1, 30), 0);
  EXPECT_EQ(ipv6_block(1), (std::vector<std::string>{"2001:db8:0:1::100/64", "fe80::ff:fe10:1/64"}))
      << "the lease replaces the static address and comes first";
  EXPECT_EQ(configured_ipv6(1), "2001:db8:0:1::100");
  EXPECT_EQ(file("/tmp/eth0.dhcpv6"), "2001:db8:0:1::2");

  ASSERT_EQ(LIBIPMI_HL_SetIPv6Source(&session_, LIBIPMI_IP_SOURCE_STATIC, 1, 30), 0);
  EXPECT_EQ(configured_ipv6(1), "2001:db8:0:1::100") << "kept as the static address";
  EXPECT_EQ(file("/tmp/eth0.dhcpv6"), "<none>");
  // inet_pton writes 16 bytes for IPv6, so the vector needs its full size beforehand.
  auto a = std::vector<uint8_t>(16);
  inet_pton(AF_INET6, "2001:db8:0:1::77", a.data());
  ASSERT_EQ(LIBIPMI_HL_SetIPv6Address(&session_, a.data(), 1, 30), 0);
  ASSERT_EQ(LIBIPMI_HL_SetIPv6Prefix(&session_, 56, 1, 30), 0);
  EXPECT_EQ(ipv6_block(1), (std::vector<std::string>{"2001:db8:0:1::77/56", "fe80::ff:fe10:1/64"}));

  // Autoconfigured and link-local addresses follow the configured one,
  // whatever the fixture's order; a channel without a configured address
  // reports "::".
  auto fixture = default_fixture();
  // The link-local address stands first here, so the order expected below cannot come from merely
  // copying the fixture's list.
  fixture["lan"]["channels"][0]["ipv6"]["addresses"] = {
      {{"address", "fe80::1"}, {"prefix", 64}},
      {{"address", "2001:db8:0:1:0:5eff:fe10:1"}, {"prefix", 64}, {"kind", "slaac"}}};
  reseed(fixture);
  EXPECT_EQ(configured_ipv6(1), "::");
  EXPECT_EQ(ipv6_block(1),
            (std::vector<std::string>{"2001:db8:0:1:0:5eff:fe10:1/64", "fe80::1/64"}));
}

TEST_F(BmccmdLanModelTest, ASwitchIsSeenByAnotherProcess) {
  ASSERT_EQ(run_program("bmccmd-call", {"ipv4-dhcp", "1"}), 0);
  EXPECT_EQ(ipv4(1), "192.0.2.100");
  EXPECT_EQ(file("/tmp/dhcp.eth0"), "192.0.2.2");
}

TEST_F(BmccmdLanModelTest, TheLastWayToTheBmcIsNotCut) {
  constexpr int kRefused = LIBIPMI_E_COMPLETION(IPMI_CC_ILLEGAL_IN_STATE);
  // Interface 1 goes off first, which makes interface 0 the last one. These are interface indexes,
  // not channel numbers.
  ASSERT_EQ(set_enable(1, 0), 0);
  EXPECT_EQ(set_enable(0, 0), kRefused) << "eth0 is the last enabled interface";
  uint8_t enable = 0;
  ASSERT_EQ(LIBIPMI_HL_GetLANEnable(&session_, 0, &enable, 30), 0);
  EXPECT_EQ(enable, 3) << "a refused set changes nothing";

  // While the bond is on, the BMC is reachable through it; turning it off
  // needs an enabled interface to fall back on.
  ASSERT_EQ(set_bond(1), 0);
  // The same call was refused above; with the bond on it succeeds and leaves both interfaces
  // disabled, which is what makes the next set_bond(0) fail.
  ASSERT_EQ(set_enable(0, 0), 0);
  EXPECT_EQ(set_bond(0), kRefused);
  BondStatus_T status{};
  ASSERT_EQ(LIBIPMI_HL_IsBondEnabled(&session_, &status, 30), 0);
  EXPECT_EQ(status.Enabled, 1);
  // One enabled interface is enough to fall back on, so the bond can now be turned off.
  ASSERT_EQ(set_enable(1, 3), 0);
  EXPECT_EQ(set_bond(0), 0);
}

TEST_F(BmccmdLanModelTest, TheBondRunsTheDhcpClientOfItsChannel) {
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_DHCP, 1, 30), 0);
  EXPECT_EQ(file("/tmp/dhcp.bond0"), "<none>");
  ASSERT_EQ(set_bond(1), 0);
  EXPECT_EQ(file("/tmp/dhcp.bond0"), "192.0.2.2") << "the bond carries channel 1";
  ASSERT_EQ(set_bond(0), 0);
  EXPECT_EQ(file("/tmp/dhcp.bond0"), "<none>");
}

TEST_F(BmccmdLanModelTest, FixtureRefusals) {
  struct Case {
    const char *what;
    std::function<void(nlohmann::json &)> change;
  } cases[] = {
      {"an unknown IPv6 kind",
       [](nlohmann::json &f) { f["lan"]["channels"][0]["ipv6"]["addresses"][0]["kind"] = "odd"; }},
      {"two configured IPv6 addresses",
       [](nlohmann::json &f) {
         f["lan"]["channels"][0]["ipv6"]["addresses"][1]["kind"] = "static";
       }},
      {"a DHCP server that is not an address",
       [](nlohmann::json &f) { f["lan"]["channels"][0]["ipv4"]["dhcp"]["server"] = "dhcp.lan"; }},
      {"an IPv4 server for IPv6",
       [](nlohmann::json &f) { f["lan"]["channels"][0]["ipv6"]["dhcp"]["server"] = "192.0.2.2"; }},
      {"an interface name that would leave /tmp",
       [](nlohmann::json &f) { f["lan"]["interfaces"][0]["name"] = "../etc"; }},
  };
  for (const Case &c : cases) {
    // A fresh copy per case, so that a refusal has a single cause.
    auto fixture = default_fixture();
    c.change(fixture);
    std::string error;
    EXPECT_FALSE(bmcsim::seed_json(fixture.dump(), &error)) << c.what;
  }
  // Put into "/tmp/<name>.dhcpv6", the name "../etc" would lead to /etc.dhcpv6 below the root, so
  // that is where an escaped lease file would show.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/etc.dhcpv6"));
}

}  // namespace
