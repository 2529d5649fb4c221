// libnetcfg against the default simulated server: the management port's
// Ethernet settings with and without the settings file, interface state,
// the IP configuration written and read back, and DHCP lease servers.

#include "netcfg.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "sim_root.h"

namespace {

class NetCfg : public SimRoot {};

TEST_F(NetCfg, EthernetSettings) {
  struct Case {
    const char *what;
    const char *file;  // nullptr: no file
    int result;
    uint32_t mtu, wol_capability, wol_enabled;
  };
  const Case cases[] = {
      {"no settings file: kernel defaults", nullptr, 0, 1500, 0, 0},
      {"no ethernet section", R"({"other": 1})", 0, 1500, 0, 0},
      {"settings", R"({"ethernet": {"mtu": 9000, "wol_capability": 1, "wol_enabled": 1}})", 0, 9000,
       1, 1},
      {"wake-on-LAN the port cannot do", R"({"ethernet": {"wol_enabled": 1}})", -1, 0, 0, 0},
      {"MTU below the IPv4 minimum", R"({"ethernet": {"mtu": 20}})", -1, 0, 0, 0},
      {"MTU of the wrong type", R"({"ethernet": {"mtu": "9000"}})", -1, 0, 0, 0},
      {"flag out of range", R"({"ethernet": {"wol_capability": 2}})", -1, 0, 0, 0},
      {"not JSON", "mtu=9000", -1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file)
      root_.write("/conf/netcfg.json", c.file);
    else
      std::filesystem::remove(root_.path() / "conf/netcfg.json");
    NWExtEthCfg cfg{};
    ASSERT_EQ(nwGetNWExtEthCfg(&cfg), c.result);
    if (c.result) continue;
    EXPECT_STREQ(cfg.IfName, "eth0");
    EXPECT_EQ(cfg.IfIndex, 0);
    EXPECT_EQ(cfg.Duplex, 1u);           // the fixture's eth0 runs full duplex
    EXPECT_EQ(cfg.AutoNegotiation, 1u);  // with auto-negotiation
    EXPECT_EQ(cfg.MTU, c.mtu);
    EXPECT_EQ(cfg.WoLCapability, c.wol_capability);
    EXPECT_EQ(cfg.WoLEnabled, c.wol_enabled);
  }
  EXPECT_EQ(nwGetNWExtEthCfg(nullptr), -1);
}

TEST_F(NetCfg, InterfaceStatusFollowsTheBmc) {
  int up = -1;
  EXPECT_EQ(nwGetNWInterfaceStatus(1, &up), 0);
  EXPECT_EQ(up, 1);
  ASSERT_EQ(LIBIPMI_HL_SetLANEnable(&session_, 1, 0, 30), 0);
  EXPECT_EQ(nwGetNWInterfaceStatus(1, &up), 0);
  EXPECT_EQ(up, 0);
  EXPECT_EQ(nwGetNWInterfaceStatus(7, &up), -1) << "no such interface";
  EXPECT_EQ(nwGetNWInterfaceStatus(-1, &up), -1);
  EXPECT_EQ(nwGetNWInterfaceStatus(0, nullptr), -1);
}

NWExtIPCfg static_config(const char *v4, const char *mask, const char *gw4, const char *v6,
                         uint8_t prefix, const char *gw6) {
  NWExtIPCfg c{};
  c.IPv4Source = LIBIPMI_IP_SOURCE_STATIC;
  inet_pton(AF_INET, v4, c.IPv4Address);
  inet_pton(AF_INET, mask, c.IPv4Netmask);
  inet_pton(AF_INET, gw4, c.IPv4Gateway);
  c.IPv6Source = LIBIPMI_IP_SOURCE_STATIC;
  inet_pton(AF_INET6, v6, c.IPv6Address);
  c.IPv6Prefix = prefix;
  inet_pton(AF_INET6, gw6, c.IPv6Gateway);
  return c;
}

TEST_F(NetCfg, IpConfigurationWrittenIsReadBack) {
  NWExtIPCfg before{};
  ASSERT_EQ(nwGetNwActIPCfg(0, &before), 0);

  // IPv4 only: the IPv6 settings stay as they were.
  NWExtIPCfg wanted =
      static_config("192.0.2.77", "255.255.0.0", "192.0.2.254", "2001:db8::77", 48, "2001:db8::1");
  ASSERT_EQ(nwSetNWExtIPCfg(&wanted, 0, 0), 0);
  NWExtIPCfg got{};
  ASSERT_EQ(nwGetNwActIPCfg(0, &got), 0);
  EXPECT_EQ(std::memcmp(got.IPv4Address, wanted.IPv4Address, 4), 0);
  EXPECT_EQ(std::memcmp(got.IPv4Netmask, wanted.IPv4Netmask, 4), 0);
  EXPECT_EQ(std::memcmp(got.IPv4Gateway, wanted.IPv4Gateway, 4), 0);
  EXPECT_EQ(std::memcmp(got.IPv6Address, before.IPv6Address, 16), 0);

  // With IPv6 the IPv6 part is applied too.
  ASSERT_EQ(nwSetNWExtIPCfg(&wanted, 0, 1), 0);
  ASSERT_EQ(nwGetNwActIPCfg(0, &got), 0);
  EXPECT_EQ(std::memcmp(got.IPv6Address, wanted.IPv6Address, 16), 0);
  EXPECT_EQ(got.IPv6Prefix, 48);
  EXPECT_EQ(std::memcmp(got.IPv6Gateway, wanted.IPv6Gateway, 16), 0);

  // DHCP: the source changes, the addresses are the lease's business.
  NWExtIPCfg dhcp = wanted;
  dhcp.IPv4Source = LIBIPMI_IP_SOURCE_DHCP;
  ASSERT_EQ(nwSetNWExtIPCfg(&dhcp, 0, 0), 0);
  ASSERT_EQ(nwGetNwActIPCfg(0, &got), 0);
  EXPECT_EQ(got.IPv4Source, LIBIPMI_IP_SOURCE_DHCP);
}

TEST_F(NetCfg, RefusedIpConfiguration) {
  NWExtIPCfg bad = static_config("192.0.2.78", "255.0.255.0", "192.0.2.1", "::", 0, "::");
  EXPECT_EQ(nwSetNWExtIPCfg(&bad, 0, 0), -1) << "a netmask that is not contiguous";
  NWExtIPCfg got{};
  ASSERT_EQ(nwGetNwActIPCfg(0, &got), 0);
  EXPECT_NE(std::memcmp(got.IPv4Netmask, bad.IPv4Netmask, 4), 0);
  EXPECT_EQ(nwSetNWExtIPCfg(&bad, 9, 0), -1) << "no such interface";
  EXPECT_EQ(nwSetNWExtIPCfg(nullptr, 0, 0), -1);
  EXPECT_EQ(nwGetNwActIPCfg(9, &got), -1);
}

// The simulated BMC's DHCP clients leave the server of each lease in the
// interface's lease file; a switch of the address source starts or ends it.
TEST_F(NetCfg, DhcpServerOfALease) {
  char server[NETCFG_ADDRESS_TEXT_SIZE] = {};
  EXPECT_EQ(nwGetDHCPServerIP(1, server), 0) << "eth1 runs DHCP in the fixture";
  EXPECT_STREQ(server, "198.51.100.1");
  EXPECT_EQ(nwGetDHCPServerIP(0, server), -1) << "eth0 is static: no lease file";

  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_DHCP, 1, 30), 0);
  ASSERT_EQ(LIBIPMI_HL_SetIPv4Source(&session_, LIBIPMI_IP_SOURCE_STATIC, 8, 30), 0);
  EXPECT_EQ(nwGetDHCPServerIP(0, server), 0);
  EXPECT_STREQ(server, "192.0.2.2");
  EXPECT_EQ(nwGetDHCPServerIP(1, server), -1) << "the lease ended with the switch to static";

  root_.write("/tmp/dhcp.eth1", "198.51.100.1 lease 86400\n");
  EXPECT_EQ(nwGetDHCPServerIP(1, server), 0) << "the first word of the file";
  EXPECT_STREQ(server, "198.51.100.1");
  root_.write("/tmp/dhcp.eth1", std::string(60, '1'));
  EXPECT_EQ(nwGetDHCPServerIP(1, server), -1) << "a word longer than any address";
  // A lease file another user planted as a link to a file of theirs is
  // refused, and named on standard error.
  const std::filesystem::path lease = root_.path() / "tmp/dhcp.eth1";
  std::filesystem::remove(lease);
  root_.write("/etc/elsewhere", "10.9.9.8\n");
  std::filesystem::create_symlink(root_.path() / "etc/elsewhere", lease);
  testing::internal::CaptureStderr();
  EXPECT_EQ(nwGetDHCPServerIP(1, server), -1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused " + lease.string() + ": a symbolic link"), std::string::npos) << log;
  EXPECT_EQ(nwGetDHCPServerIP(9, server), -1);
  EXPECT_EQ(nwGetDHCPServerIP(1, nullptr), -1);
}

}  // namespace
