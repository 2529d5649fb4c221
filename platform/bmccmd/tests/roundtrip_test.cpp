// What a set writes, the matching get reads back: one case per set/get pair,
// each checking the fixture's value first and the written one after.

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <vector>

#include "sim_test.h"

namespace {

// Runs a table of set and get pairs against one seeded state: each row checks the starting value,
// writes a new one and reads it back, often through a second getter as well. The rows follow one
// another without reseeding, so a row sees what the earlier ones left behind. Two further tests
// cover values that are read and not set, and a BMC without a second firmware image. Refused
// arguments are checked right after the successful read they belong to.
class BmccmdRoundTripTest : public SimTest {};

// Gives the address in network byte order, 4 bytes for AF_INET and 16 for anything else. A
// misspelt address fails the test here and comes back as zeros, since inet_pton returns 1 only for
// valid text.
std::vector<uint8_t> ip(int family, const char *text) {
  std::vector<uint8_t> out(family == AF_INET ? 4 : 16);
  EXPECT_EQ(inet_pton(family, text, out.data()), 1) << text;
  return out;
}

// Compares raw memory, so padding and the bytes after a text's NUL count as well. A getter must
// therefore leave the unused rest of a field as it is in a zero-filled structure.
template <class T>
bool same(const T &a, const T &b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// before and after return void because gtest's ASSERT macros need that; a failed ASSERT leaves
// just that function and the row goes on. set returns a library code instead, which the loop
// compares with 0.
struct RoundTrip {
  const char *name;
  std::function<void(IPMISession *)> before;  // the fixture's value
  std::function<int(IPMISession *)> set;
  std::function<void(IPMISession *)> after;  // the value written
};

TEST_F(BmccmdRoundTripTest, SetsAreReadBack) {
  // The order matters: "LAN enable" leaves interface 1 off and "bond" leaves the bond on for the
  // rows that follow. A new row must expect a starting value that no earlier row has changed.
  const std::vector<RoundTrip> cases = {
      {"boot flags",
       [](IPMISession *s) {
         // Filled with 9 so that the expected zeros can only have been written by the getter.
         uint8_t f[5] = {9, 9, 9, 9, 9};
         ASSERT_EQ(LIBIPMI_HL_GetSystemBootOptions_BootFlags(s, f, 30), 0);
         EXPECT_EQ(std::vector<uint8_t>(f, f + 5), std::vector<uint8_t>(5, 0));
       },
       [](IPMISession *s) {
         // Five different bytes, so a swapped or shifted one shows up.
         const uint8_t f[5] = {0x80, 0x14, 0x01, 0x02, 0x03};
         return LIBIPMI_HL_SetSystemBootOptions_BootFlags(s, f, 30);
       },
       [](IPMISession *s) {
         uint8_t f[5] = {};
         ASSERT_EQ(LIBIPMI_HL_GetSystemBootOptions_BootFlags(s, f, 30), 0);
         EXPECT_EQ(std::vector<uint8_t>(f, f + 5),
                   (std::vector<uint8_t>{0x80, 0x14, 0x01, 0x02, 0x03}));
       }},
      {"LAN enable",
       [](IPMISession *s) {
         uint8_t e = 0;
         ASSERT_EQ(LIBIPMI_HL_GetLANEnable(s, 1, &e, 30), 0);
         EXPECT_EQ(e, 3);
       },
       [](IPMISession *s) { return LIBIPMI_HL_SetLANEnable(s, 1, 0, 30); },
       [](IPMISession *s) {
         // Starts at 9 because 0 is the value expected; an untouched variable would otherwise
         // pass.
         uint8_t e = 9;
         ASSERT_EQ(LIBIPMI_HL_GetLANEnable(s, 1, &e, 30), 0);
         EXPECT_EQ(e, 0);
         ASSERT_EQ(LIBIPMI_HL_GetLANEnable(s, 0, &e, 30), 0);
         EXPECT_EQ(e, 3) << "the other interface is untouched";
       }},
      {"bond",
       [](IPMISession *s) {
         BondStatus_T status{9, 9};
         ASSERT_EQ(LIBIPMI_HL_IsBondEnabled(s, &status, 30), 0);
         EXPECT_EQ(status.Enabled, 0);
       },
       [](IPMISession *s) {
         BondConfig_T config{};
         // Takes over the present members and interval, so the set changes nothing but Enable. A
         // failed read is returned as the row's result, and nothing is written from an empty
         // configuration.
         int r = LIBIPMI_HL_GetBondEnable(s, 0, &config, 30);
         if (r != 0) return r;
         config.Enable = 1;
         return LIBIPMI_HL_SetBondEnable(s, &config, 30);
       },
       [](IPMISession *s) {
         BondStatus_T status{};
         ASSERT_EQ(LIBIPMI_HL_IsBondEnabled(s, &status, 30), 0);
         EXPECT_EQ(status.Enabled, 1);
         // The two interfaces have the indexes 0 and 1, and the bond comes next. The calls below
         // accept 2 like any other interface index.
         EXPECT_EQ(status.BondIndex, 2);
         uint8_t channel = 0;
         char name[LIBIPMI_LAN_IFNAME_SIZE];
         ASSERT_EQ(LIBIPMI_HL_GetChannelNum(s, status.BondIndex, &channel, 30), 0);
         ASSERT_EQ(LIBIPMI_HL_GetLANIndex(s, status.BondIndex, name, 30), 0);
         EXPECT_EQ(channel, 1) << "the channel of the first member";
         EXPECT_STREQ(name, "bond0");
         BondConfig_T config{};
         ASSERT_EQ(LIBIPMI_HL_GetBondEnable(s, 0, &config, 30), 0);
         // 0x03 has bits 0 and 1 set, in line with the two interfaces 0 and 1.
         EXPECT_EQ(config.Slaves, 0x03);
         EXPECT_EQ(config.MiiInterval, 100);
       }},
      {"IPv4 configuration",
       [](IPMISession *s) {
         uint8_t source = 0, a[4], m[4], g[4];
         ASSERT_EQ(LIBIPMI_HL_GetIPv4NetworkCfg(s, &source, a, m, g, 1, 30), 0);
         EXPECT_EQ(source, LIBIPMI_IP_SOURCE_STATIC);
         EXPECT_EQ(std::vector<uint8_t>(a, a + 4), ip(AF_INET, "192.0.2.10"));
         EXPECT_EQ(std::vector<uint8_t>(m, m + 4), ip(AF_INET, "255.255.255.0"));
         EXPECT_EQ(std::vector<uint8_t>(g, g + 4), ip(AF_INET, "192.0.2.1"));
       },
       [](IPMISession *s) {
         auto a = ip(AF_INET, "203.0.113.7"), m = ip(AF_INET, "255.255.0.0"),
              g = ip(AF_INET, "203.0.113.1");
         int r = LIBIPMI_HL_SetIPv4Source(s, LIBIPMI_IP_SOURCE_DHCP, 1, 30);
         // The chain stops at the first failure and keeps its code, so the loop reports the call
         // that failed and not a later one.
         if (r == 0) r = LIBIPMI_HL_SetIPv4Address(s, a.data(), 1, 30);
         if (r == 0) r = LIBIPMI_HL_SetIPv4NetMask(s, m.data(), 1, 30);
         if (r == 0) r = LIBIPMI_HL_SetIPv4Gateway(s, g.data(), 1, 30);
         return r;
       },
       [](IPMISession *s) {
         uint8_t source = 0, a[4], m[4], g[4];
         ASSERT_EQ(LIBIPMI_HL_GetIPv4NetworkCfg(s, &source, a, m, g, 1, 30), 0);
         // Setting an address by hand does not turn the source back to static.
         EXPECT_EQ(source, LIBIPMI_IP_SOURCE_DHCP);
         EXPECT_EQ(std::vector<uint8_t>(m, m + 4), ip(AF_INET, "255.255.0.0"));
         EXPECT_EQ(std::vector<uint8_t>(g, g + 4), ip(AF_INET, "203.0.113.1"));
         // The single-value getters must agree with the combined one above.
         uint8_t alone[4], src = 0;
         ASSERT_EQ(LIBIPMI_HL_GetIPv4Address(s, alone, 1, 30), 0);
         EXPECT_EQ(std::vector<uint8_t>(alone, alone + 4), ip(AF_INET, "203.0.113.7"));
         ASSERT_EQ(LIBIPMI_HL_GetIPv4Source(s, &src, 1, 30), 0);
         EXPECT_EQ(src, LIBIPMI_IP_SOURCE_DHCP);
       }},
      {"IPv6 configuration",
       [](IPMISession *s) {
         IPv6AddressBlock_T block{};
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetAllIPv6Addresses(s, 1, &block, &count, 30), 0);
         // Entry 0 is the configured address and entry 1 the link-local one.
         EXPECT_EQ(count, 2);
         EXPECT_EQ(std::vector<uint8_t>(block.Address[1], block.Address[1] + 16),
                   ip(AF_INET6, "fe80::ff:fe10:1"));
         EXPECT_EQ(block.Prefix[0], 64);
         EXPECT_EQ(block.Source, LIBIPMI_IP_SOURCE_STATIC);
       },
       [](IPMISession *s) {
         auto a = ip(AF_INET6, "2001:db8:5::99"), g = ip(AF_INET6, "2001:db8:5::1");
         // As with IPv4, the switch comes before the addresses, because it replaces the configured
         // address with the leased one.
         int r = LIBIPMI_HL_SetIPv6Source(s, LIBIPMI_IP_SOURCE_DHCP, 1, 30);
         if (r == 0) r = LIBIPMI_HL_SetIPv6Address(s, a.data(), 1, 30);
         if (r == 0) r = LIBIPMI_HL_SetIPv6Prefix(s, 48, 1, 30);
         if (r == 0) r = LIBIPMI_HL_SetIPv6Gateway(s, g.data(), 1, 30);
         return r;
       },
       [](IPMISession *s) {
         uint8_t source = 0, a[16], prefix = 0, g[16];
         ASSERT_EQ(LIBIPMI_HL_GetIPv6NetworkCfg(s, &source, a, &prefix, g, 1, 30), 0);
         EXPECT_EQ(source, LIBIPMI_IP_SOURCE_DHCP);
         EXPECT_EQ(std::vector<uint8_t>(a, a + 16), ip(AF_INET6, "2001:db8:5::99"));
         EXPECT_EQ(prefix, 48);
         EXPECT_EQ(std::vector<uint8_t>(g, g + 16), ip(AF_INET6, "2001:db8:5::1"));
         IPv6AddressBlock_T block{};
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetAllIPv6Addresses(s, 1, &block, &count, 30), 0);
         // The link-local entry stays, so a replaced address keeps the count at 2, where an added
         // one would make it 3.
         EXPECT_EQ(count, 2) << "the configured address replaces the first";
         EXPECT_EQ(block.Prefix[0], 48);
       }},
      {"PEF entry",
       [](IPMISession *s) {
         PefFilterEntry_T table[LIBIPMI_PEF_TABLE_SIZE];
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetPEFTable(s, table, &count, 30), 0);
         EXPECT_EQ(count, LIBIPMI_PEF_TABLE_SIZE);
         EXPECT_EQ(table[1].FilterConfig, 0x80);
         EXPECT_EQ(table[1].SensorType, 0x01);
         EXPECT_EQ(table[1].SensorNum, 1);
         // Table positions count from 0 and entry numbers from 1, so this is entry 12, which the
         // fixture leaves unused and the set below fills.
         EXPECT_EQ(table[11].FilterConfig, 0);
       },
       [](IPMISession *s) {
         PefFilterEntry_T e{};
         e.FilterConfig = 0x80;
         e.EvtFilterAction = 1;
         e.AlertPolicyNum = 2;
         e.EventSeverity = 0x20;
         e.SensorType = 0x04;
         e.SensorNum = 4;
         e.EventData3Compare2 = 0x5A;
         return LIBIPMI_HL_SetPEFEntry(s, 12, &e, 30);
       },
       [](IPMISession *s) {
         PefFilterEntry_T e{};
         ASSERT_EQ(LIBIPMI_HL_GetPEFEntry(s, 12, &e, 30), 0);
         EXPECT_EQ(e.SensorNum, 4);
         EXPECT_EQ(e.EventData3Compare2, 0x5A);
         PefFilterEntry_T table[LIBIPMI_PEF_TABLE_SIZE];
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetPEFTable(s, table, &count, 30), 0);
         // Entry 12 fetched alone and position 11 of the whole table must match byte for byte.
         EXPECT_TRUE(same(table[11], e));
         // A number beyond the table is an error, whereas an unused entry inside it reads as one
         // with its FilterConfig at 0.
         EXPECT_EQ(LIBIPMI_HL_GetPEFEntry(s, 41, &e, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_PARAM_OUT_OF_RANGE));
       }},
      {"alert policy",
       [](IPMISession *s) {
         AlertPolicyEntry_T e{};
         ASSERT_EQ(LIBIPMI_HL_GetAnAlertEntry(s, 1, &e, 30), 0);
         EXPECT_EQ(e.Policy, 0x18);
         EXPECT_EQ(e.ChannelDest, 0x11);
       },
       [](IPMISession *s) {
         AlertPolicyEntry_T e{0x29, 0x82, 0x01};
         return LIBIPMI_HL_SetAnAlertEntry(s, 3, &e, 30);
       },
       [](IPMISession *s) {
         AlertPolicyEntry_T table[LIBIPMI_ALERT_POLICY_TABLE_SIZE];
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetAlertTable(s, table, &count, 30), 0);
         EXPECT_EQ(count, LIBIPMI_ALERT_POLICY_TABLE_SIZE);
         // Entry 3 sits at position 2. The row reads it through the whole table, not through the
         // getter for one entry that was used before.
         EXPECT_TRUE(same(table[2], AlertPolicyEntry_T{0x29, 0x82, 0x01}));
       }},
      {"LAN destination addresses",
       [](IPMISession *s) {
         LanDestType_T types[LIBIPMI_MAX_LAN_DESTINATIONS];
         LanDestAddr_T addrs[LIBIPMI_MAX_LAN_DESTINATIONS];
         uint8_t count = 0;
         ASSERT_EQ(LIBIPMI_HL_GetLANDestinationType_AddrTable(s, types, addrs, &count, 1, 30), 0);
         EXPECT_EQ(count, 15);
         EXPECT_EQ(types[0].SetSelector, 1);
         EXPECT_EQ(types[0].DestType, 6) << "e-mail";
         // In the address records a selector of 0 means that the destination has no address of
         // this family; otherwise it repeats the destination's number, as the 2 does below.
         EXPECT_EQ(addrs[0].SetSelector, 0) << "no IPv4 address";
         EXPECT_EQ(types[1].DestType, 0) << "PET";
         EXPECT_EQ(addrs[1].SetSelector, 2);
         EXPECT_EQ(std::vector<uint8_t>(addrs[1].IPAddr, addrs[1].IPAddr + 4),
                   ip(AF_INET, "192.0.2.50"));
       },
       [](IPMISession *s) {
         auto v4 = ip(AF_INET, "10.1.2.3"), v6 = ip(AF_INET6, "2001:db8::77");
         // Destination 5 gets an IPv4 address and destination 6 an IPv6 one. The argument before
         // the address names its format, 0 for IPv4 and 1 for IPv6, and has to fit the setter.
         int r = LIBIPMI_HL_SetLANDestinationType(s, 1, 5, 0, 30);
         if (r == 0) r = LIBIPMI_HL_SetLANDestinationAddress(s, 1, 5, 0, v4.data(), 30);
         if (r == 0) r = LIBIPMI_HL_SetLANDestinationV6Address(s, 1, 6, 1, v6.data(), 30);
         return r;
       },
       [](IPMISession *s) {
         LanDestType_T type{};
         LanDestAddr_T addr{};
         LanDestV6Addr_T v6{};
         ASSERT_EQ(LIBIPMI_HL_GetLANDestinationType(s, 1, 5, &type, 30), 0);
         ASSERT_EQ(LIBIPMI_HL_GetLANDestinationAddress(s, 1, 5, &addr, 30), 0);
         EXPECT_EQ(type.DestType, 0);
         EXPECT_EQ(addr.SetSelector, 5);
         EXPECT_EQ(std::vector<uint8_t>(addr.IPAddr, addr.IPAddr + 4), ip(AF_INET, "10.1.2.3"));
         ASSERT_EQ(LIBIPMI_HL_GetLANDestinationV6Address(s, 1, 5, &v6, 30), 0);
         EXPECT_EQ(v6.SetSelector, 0) << "the other family stays unset";
         ASSERT_EQ(LIBIPMI_HL_GetLANDestinationV6Address(s, 1, 6, &v6, 30), 0);
         EXPECT_EQ(v6.SetSelector, 6);
         EXPECT_EQ(std::vector<uint8_t>(v6.IPv6Addr, v6.IPv6Addr + 16),
                   ip(AF_INET6, "2001:db8::77"));
         uint8_t count = 0;
         // Asked for channel 8, whose table has the same 15 places although the addresses were
         // written on channel 1.
         ASSERT_EQ(LIBIPMI_HL_GetNumOfLANDestinationEntries(s, 8, &count, 30), 0);
         EXPECT_EQ(count, 15);
         // Destinations run from 1 to 15, so 16 is the first number out of range.
         EXPECT_EQ(LIBIPMI_HL_SetLANDestinationType(s, 1, 16, 0, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_PARAM_OUT_OF_RANGE));
         EXPECT_EQ(LIBIPMI_HL_SetLANDestinationAddress(s, 1, 5, 1, addr.IPAddr, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD))
             << "IPv4 setter with the IPv6 format";
       }},
      {"e-mail destination",
       [](IPMISession *s) {
         uint8_t user = 0;
         char subject[LIBIPMI_EMAIL_TEXT_SIZE], message[LIBIPMI_EMAIL_TEXT_SIZE];
         ASSERT_EQ(IPMICMD_ZOQGetEmailDest(s, 1, &user, subject, message, 1, 30), 0);
         EXPECT_EQ(user, 2);
         EXPECT_STREQ(subject, "Alert Event Occurred");
         EXPECT_STREQ(message, "Following event occurred in the BMC");
       },
       [](IPMISession *s) { return IPMICMD_ZOQSetEmailDest(s, 4, 3, "Subj", "Body text", 1, 30); },
       [](IPMISession *s) {
         uint8_t user = 0;
         char subject[LIBIPMI_EMAIL_TEXT_SIZE], message[LIBIPMI_EMAIL_TEXT_SIZE];
         ASSERT_EQ(IPMICMD_ZOQGetEmailDest(s, 4, &user, subject, message, 1, 30), 0);
         EXPECT_EQ(user, 3);
         EXPECT_STREQ(subject, "Subj");
         EXPECT_STREQ(message, "Body text");
         // The destination is valid here, so the refusal is about the user alone.
         EXPECT_EQ(IPMICMD_ZOQSetEmailDest(s, 4, 11, "", "", 1, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD))
             << "no user 11";
       }},
      {"DNS records",
       [](IPMISession *s) {
         DNSHostSetting_T host{};
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSHostSetting(s, &host, 500), 0);
         EXPECT_EQ(host.HostSetting, 0);
         // The length counts the characters without the NUL: "bmc-sim" gives 7, and "node" in the
         // set below gives 4.
         EXPECT_EQ(host.HostNameLen, 7);
         EXPECT_STREQ(host.HostName, "bmc-sim");
         DNSRegister_T reg{};
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSRegister(s, &reg, 500), 0);
         EXPECT_EQ(reg.RegisterBMC[0], 1);
       },
       [](IPMISession *s) {
         // Explicit servers: a DHCP choice would read the leases' servers.
         DNSSetting_T setting{0, 1, 2};
         DNSDomainSetting_T domain{0, 1, 2, 11};
         DNSHostSetting_T host{0, 4, "node"};
         // The fixture has a 1 in the first place, so this shows one flag being cleared and
         // another being set.
         DNSRegister_T reg{{0, 1, 0}};
         int r = LIBIPMI_HL_ZOQSetDNSSetting(s, &setting, 500);
         if (r == 0) r = LIBIPMI_HL_ZOQSetDNSDomainSetting(s, &domain, 500);
         if (r == 0) r = LIBIPMI_HL_ZOQSetDNSHostSetting(s, &host, 500);
         if (r == 0) r = LIBIPMI_HL_ZOQSetDNSRegister(s, &reg, 500);
         return r;
       },
       [](IPMISession *s) {
         DNSSetting_T setting{};
         DNSDomainSetting_T domain{};
         DNSHostSetting_T host{};
         DNSRegister_T reg{};
         // The four records are read after the last of the sets, so a setter that spoils another's
         // record is noticed.
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSSetting(s, &setting, 500), 0);
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSDomainSetting(s, &domain, 500), 0);
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSHostSetting(s, &host, 500), 0);
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSRegister(s, &reg, 500), 0);
         // The expected structure is built from the same values as the one sent; same() then also
         // covers the bytes behind the host name's text.
         EXPECT_TRUE(same(setting, DNSSetting_T{0, 1, 2}));
         EXPECT_TRUE(same(domain, DNSDomainSetting_T{0, 1, 2, 11}));
         EXPECT_TRUE(same(host, DNSHostSetting_T{0, 4, "node"}));
         EXPECT_TRUE(same(reg, DNSRegister_T{{0, 1, 0}}));
       }},
      {"DNS servers, domain name and restart",
       [](IPMISession *s) {
         uint8_t a[16], length = 0;
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSIPAddress(s, 3, a, &length, 500), 0);
         // The length tells the family, 16 bytes for IPv6 and 4 for IPv4. The buffer must have
         // room for the larger one, since the caller learns the family only from the answer.
         EXPECT_EQ(length, 16);
         EXPECT_EQ(std::vector<uint8_t>(a, a + 16), ip(AF_INET6, "2001:db8:0:1::53"));
         char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE];
         // The name travels in four blocks of 64 bytes, numbered from 1, so block 3 lands at
         // offset 128. Together they fill 256 bytes.
         for (uint8_t b = 1; b <= 4; ++b)
           ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSDomainName(s, b, name + 64 * (b - 1), 500), 0);
         EXPECT_STREQ(name, "bmc.example.com");
       },
       [](IPMISession *s) {
         auto v4 = ip(AF_INET, "198.51.100.53");
         // The zeros end the name and fill the later blocks. With 100 letters, block 1 carries 64
         // and block 2 the other 36, while blocks 3 and 4 are sent empty.
         char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
         std::memset(name, 'd', 100);  // the name spans two blocks
         int r = LIBIPMI_HL_ZOQSetDNSIPAddress(s, 2, v4.data(), 4, 500);
         // The test of r in the loop's condition ends it at the first refused block, so the code
         // is not overwritten by the next call.
         for (uint8_t b = 1; r == 0 && b <= 4; ++b)
           r = LIBIPMI_HL_ZOQSetDNSDomainName(s, b, name + 64 * (b - 1), 500);
         if (r == 0) r = LIBIPMI_HL_ZOQSetDNSRestart(s, 500);
         return r;
       },
       [this](IPMISession *s) {
         uint8_t a[16], length = 0;
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSIPAddress(s, 2, a, &length, 500), 0);
         EXPECT_EQ(length, 4);
         EXPECT_EQ(std::vector<uint8_t>(a, a + 4), ip(AF_INET, "198.51.100.53"));
         char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE];
         for (uint8_t b = 1; b <= 4; ++b)
           ASSERT_EQ(LIBIPMI_HL_ZOQGetDNSDomainName(s, b, name + 64 * (b - 1), 500), 0);
         EXPECT_EQ(std::string(name), std::string(100, 'd'));
         // A restart has no getter, so its trace is read from the settings table. Exactly 1 also
         // shows that writing a server or a name does not count as a restart.
         EXPECT_EQ(state_int("SELECT value FROM settings WHERE name = 'dns_restarts'"), 1);
         // There are three servers, so number 4 does not exist. The next call names a valid server
         // but gives 6 bytes, which is neither an IPv4 nor an IPv6 address.
         EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSIPAddress(s, 4, a, 4, 500),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
         EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSIPAddress(s, 1, a, 6, 500),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
       }},
      {"service configuration",
       [](IPMISession *s) {
         ServiceConf_T conf{};
         ASSERT_EQ(LIBIPMI_HL_ZOQGetServiceConf(s, LIBIPMI_SERVICE_SSH, &conf, 30), 0);
         EXPECT_EQ(conf.ServiceID, static_cast<uint32_t>(LIBIPMI_SERVICE_SSH));
         EXPECT_EQ(conf.CurrentState, 1);
         EXPECT_STREQ(conf.InterfaceName, "eth0");
         EXPECT_EQ(conf.NonSecureAccessPort, 22u);
         EXPECT_EQ(conf.MaxAllowSession, 4);
       },
       [](IPMISession *s) {
         // The fields left at zero matter: an empty interface name and a session limit of 0 mean
         // "keep the present value".
         ServiceConfRequest_T r{};
         r.ServiceID = LIBIPMI_SERVICE_SSH;
         // Here 0 is a real value and turns the service off, unlike the 0 in the session limit.
         r.Enable = 0;
         r.NonSecureAccessPort = 2222;
         r.SessionInactivityTimeout = 300;
         return LIBIPMI_HL_ZOQSetServiceConf(s, &r, 30);
       },
       [](IPMISession *s) {
         ServiceConf_T conf{};
         ASSERT_EQ(LIBIPMI_HL_ZOQGetServiceConf(s, LIBIPMI_SERVICE_SSH, &conf, 30), 0);
         EXPECT_EQ(conf.CurrentState, 0);
         EXPECT_EQ(conf.NonSecureAccessPort, 2222u);
         EXPECT_EQ(conf.SessionInactivityTimeout, 300u);
         EXPECT_STREQ(conf.InterfaceName, "eth0") << "an empty name keeps the interface";
         EXPECT_EQ(conf.MaxAllowSession, 4) << "0 keeps the session limit";
         EXPECT_EQ(LIBIPMI_HL_ZOQGetServiceConf(s, 0x03, &conf, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
         // The reply carries the completion code as well as the return value, so it has to be
         // filled on a refusal too.
         EXPECT_EQ(conf.CompletionCode, IPMI_CC_INVALID_DATA_FIELD);
       }},
      {"time zone",
       [this](IPMISession *) {
         // The row reads the stored setting itself, which is why the function captures the test
         // object.
         EXPECT_EQ(state_text("SELECT value FROM settings WHERE name = 'time_zone'"), "GMT+0");
       },
       [](IPMISession *s) { return LIBIPMI_HL_ZOQSetTimeZone(s, "GMT+5:30", 30); },
       [this](IPMISession *s) {
         EXPECT_EQ(state_text("SELECT value FROM settings WHERE name = 'time_zone'"), "GMT+5:30");
         // An empty zone is refused and does not reset the setting to a default.
         EXPECT_EQ(LIBIPMI_HL_ZOQSetTimeZone(s, "", 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
       }},
      {"dual image selectors",
       [](IPMISession *s) {
         uint8_t image = 0, status = 9;
         // This getter hands back no value; its return code is the answer. 0 means there are two
         // images, while a single-image BMC answers with an invalid command.
         EXPECT_EQ(LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(s, 30), 0) << "a dual image";
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(s, &image, 30), 0);
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDualImage_RebootStatus(s, &status, 30), 0);
         EXPECT_EQ(image, 1);
         EXPECT_EQ(status, 0);
         char version[LIBIPMI_FW_VERSION_SIZE];
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDualImage_GetFWVersion(s, 2, version, 30), 0);
         EXPECT_STREQ(version, "2.13.2");
       },
       [](IPMISession *s) {
         // Image 1 is the active one, so choosing image 2 is a real change and raises the reboot
         // status from 0 to 1.
         int r = LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(s, 2, 30);
         if (r == 0) r = LIBIPMI_HL_ZOQSetDualImage_FWUploadSelector(s, 1, 30);
         return r;
       },
       [](IPMISession *s) {
         uint8_t status = 0, upload = 0;
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDualImage_RebootStatus(s, &status, 30), 0);
         ASSERT_EQ(LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector(s, &upload, 30), 0);
         EXPECT_EQ(status, 1) << "image 2 boots at the next reboot";
         EXPECT_EQ(upload, 1);
         // The images are numbered 1 and 2, so 3 is refused.
         EXPECT_EQ(LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(s, 3, 30),
                   LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
       }},
  };
  for (const RoundTrip &c : cases) {
    // Adds the row's name to the failures below, since the functions of the table would otherwise
    // show only their place in the source.
    SCOPED_TRACE(c.name);
    c.before(&session_);
    // An EXPECT, so that a failed set still lets its after function and the remaining rows run.
    EXPECT_EQ(c.set(&session_), 0);
    c.after(&session_);
  }
}

TEST_F(BmccmdRoundTripTest, ChannelPropertiesComeFromTheFixture) {
  uint8_t count = 0, indexes[LIBIPMI_MAX_LAN_INTERFACES] = {};
  ASSERT_EQ(LIBIPMI_HL_GetLANCount(&session_, &count, indexes, 30), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(indexes[1], 1);
  uint8_t mac[6], channel = 0;
  ASSERT_EQ(LIBIPMI_HL_GetChannelNum(&session_, 1, &channel, 30), 0);
  // Interface index 1 belongs to channel 8. The calls below that describe the port take the
  // channel, not the index.
  EXPECT_EQ(channel, 8);
  ASSERT_EQ(LIBIPMI_HL_GetMACAddress(&session_, mac, 8, 30), 0);
  EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6),
            (std::vector<uint8_t>{0x02, 0x00, 0x5E, 0x10, 0x00, 0x02}));
  PhyConfig_T phy{};
  ASSERT_EQ(LIBIPMI_HL_GetPHYConfig(&session_, 8, &phy, 30), 0);
  // Read byte by byte on purpose, to check the layout and not merely the field. The low byte comes
  // first: 0x64 and 0x00 give 100, and the shift binds tighter than the |.
  const auto *bytes = reinterpret_cast<const uint8_t *>(&phy);
  EXPECT_EQ(bytes[1] | bytes[2] << 8, 100) << "speed at bytes 1-2";
  uint8_t enabled = 0, priority = 9;
  uint16_t vlan = 0;
  ASSERT_EQ(LIBIPMI_HL_GetVlanStatus(&session_, &enabled, &vlan, &priority, 8, 30), 0);
  EXPECT_EQ(vlan, 20);
  // The fixture's channels are 1 and 8, so 3 is refused. The next call does the same with an
  // interface index that does not exist.
  EXPECT_EQ(LIBIPMI_HL_GetMACAddress(&session_, mac, 3, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
  EXPECT_EQ(LIBIPMI_HL_GetChannelNum(&session_, 6, &channel, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));

  SmtpInfo_T info{};
  ASSERT_EQ(IPMICMD_ZOQGetSMTPInfo(&session_, &info, 1, 30), 0);
  EXPECT_EQ(info.Enable, 1);
  EXPECT_STREQ(info.UserName, "bmc-alerts");
  EXPECT_STREQ(info.HostName, "bmc-sim");
  EXPECT_EQ(info.Port, 25);
  // Reads into the same structure, so the getter must overwrite the 1 that the primary server left
  // in Enable.
  ASSERT_EQ(IPMICMD_ZOQGetSMTP2Info(&session_, &info, 1, 30), 0);
  EXPECT_EQ(info.Enable, 0);
  char server[48];
  ASSERT_EQ(IPMICMD_ZOQGetSMTPServerInfo(&session_, server, 1, 30), 0);
  EXPECT_STREQ(server, "192.0.2.25");
  ASSERT_EQ(IPMICMD_ZOQGetSMTPServer2Info_IPv6(&session_, server, 1, 30), 0);
  EXPECT_STREQ(server, "2001:db8:0:1::25");
  // The secondary server has an IPv6 address but no IPv4 one. The buffer still holds the IPv6
  // text, so the getter has to write an empty string and not leave it alone.
  ASSERT_EQ(IPMICMD_ZOQGetSMTPServer2Info(&session_, server, 1, 30), 0);
  EXPECT_STREQ(server, "");
}

TEST_F(BmccmdRoundTripTest, ASingleImageBmcRefusesTheDualImageCommands) {
  auto fixture = default_fixture();
  fixture["dual_image"]["supported"] = false;
  reseed(fixture);
  uint8_t image = 0;
  EXPECT_EQ(LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(&session_, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_COMMAND));
  EXPECT_EQ(LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(&session_, &image, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_COMMAND));
  // 2 is a valid choice on a BMC with two images, so the refusal comes from the missing support
  // and not from the argument.
  EXPECT_EQ(LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(&session_, 2, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_COMMAND));
}

}  // namespace
