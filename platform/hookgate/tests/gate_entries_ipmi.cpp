// Gate entries of the IPMI hooks: sessions, power, identity, users, SEL,
// sensors, LAN, IP, alert destinations, e-mail and DNS.

#include <cstdlib>
#include <cstring>

#include "gate_entries.h"

namespace gate_entries {
namespace {
// Builds the ordered list of IPMI test entries that the gate's call test runs against one
// simulated BMC. Each entry pairs a hook name with the exact commands its lambda must leave in the
// BMC's log. The lambda calls the CIM_ function and returns 0 on success, the hook's own error
// when that is nonzero, or another nonzero value, often -2, when the answer is wrong. The entries
// share the session in Ctx and the server's state, so several depend on earlier ones: values are
// set before they are read back, and power commands follow a fixed sequence.
constexpr int T = 30;
}  // namespace

// No entry sets a separate check or an expected result, so the defaults apply and every lambda has
// to return 0. Since exact is true throughout, one additional command in the log fails an entry
// too. New entries belong where the state suits them; DelUser, for instance, removes the user 5
// that ModUser has just created.
std::vector<Entry> ipmi_entries() {
  // Static because the Close_Session lambda uses it without capturing it, and runs after this
  // function has returned.
  static uint8_t priv = IPMI_PRIV_ADMIN;
  return {
      // ---- sessions -------------------------------------------------------------
      {"Create_IPMI20_Session",
       {"LIBIPMI_Create_IPMI_Local_Session", "LIBIPMI_CloseSession"},
       true,
       [](Ctx &) {
         // A session of its own, so that the shared one in Ctx stays open for the entries that
         // follow.
         IPMISession other{};
         uint8_t p = IPMI_PRIV_OPERATOR;
         // Host and port name a remote machine, yet the expected command is the local session
         // call: the base hook opens a local session whatever the host.
         int r = CIM_Create_IPMI20_Session(&other, "203.0.113.9", 4000, "operator",
                                           "fixture-operator", 0, 0, 0, &p, 4, 0, 0, 0, 0, T);
         // Closing is tried only after a successful open, and its result becomes the entry's
         // result. This is why the list above holds two commands.
         if (r == 0) r = LIBIPMI_CloseSession(&other);  // open: the close is taken
         return r;
       }},
      {"Close_Session",
       {"LIBIPMI_CloseSession"},
       true,
       [](Ctx &) {
         IPMISession other{};
         // Opened through the library and not through the gate, because only the close is under
         // test here.
         LIBIPMI_Create_IPMI_Local_Session(&other, "", "", &priv, 0, 2, T);
         // Wipes the open from the log; otherwise the exact comparison would find two commands
         // where one is listed.
         bmcsim::clear_calls();
         return CIM_Close_Session(&other);
       }},

      // ---- host power (the fixture's host is on) -----------------------------------
      {"PowerCycle",
       {"LIBIPMI_HL_PowerCycle"},
       true,
       [](Ctx &c) { return CIM_PowerCycle(&c.s, T); }},
      {"HardReset", {"LIBIPMI_HL_HardReset"}, true, [](Ctx &c) { return CIM_HardReset(&c.s, T); }},
      {"DiagnosticInt",
       {"LIBIPMI_HL_DiagInt"},
       true,
       [](Ctx &c) { return CIM_DiagnosticInt(&c.s, T); }},
      {"SoftOff", {"LIBIPMI_HL_SoftOff"}, true, [](Ctx &c) { return CIM_SoftOff(&c.s, T); }},
      {"PowerUp", {"LIBIPMI_HL_PowerUp"}, true, [](Ctx &c) { return CIM_PowerUp(&c.s, T); }},
      {"PowerOff", {"LIBIPMI_HL_PowerOff"}, true, [](Ctx &c) { return CIM_PowerOff(&c.s, T); }},
      {"GetChassisStatus",
       {"LIBIPMI_HL_GetChassisStatus"},
       true,
       [](Ctx &c) {
         // Must stay behind PowerOff. The power entries before it turn the host off, on and off
         // again, starting from a host that is on.
         ChassisStatus_T st{};
         int r = CIM_GetChassisStatus(&c.s, T, &st);
         // The lowest bit is the power state: 0 after PowerOff makes the entry succeed, while a
         // host still on would return 1 and fail it.
         return r ? r : (st.CurrentPowerState & 1);  // powered off just before
       }},

      // ---- identity and boot flags ---------------------------------------------------
      {"GetDeviceID",
       {"LIBIPMI_HL_GetDeviceID"},
       true,
       [](Ctx &c) {
         char text[LIBIPMI_DEVICE_ID_TEXT_SIZE] = {};
         int r = CIM_GetDeviceID(&c.s, text, T);
         // Searching backwards from position 0 can match only at the start, so this is a prefix
         // test. The 20 is hexadecimal for the 32 that the next entry expects as DeviceID.
         return r ? r : std::string(text).rfind("00 20 ", 0) == 0 ? 0 : -2;
       }},
      {"IPMI_GetDeviceID",
       {"IPMICMD_GetDeviceID"},
       true,
       [](Ctx &c) {
         GetDevIDRes_T id{};
         int r = CIM_IPMI_GetDeviceID(&c.s, &id, T);
         return r ? r : id.DeviceID == 32 ? 0 : -2;
       }},
      {"GetSystemBootOptions_BootFlags",
       {"LIBIPMI_HL_GetSystemBootOptions_BootFlags"},
       true,
       [](Ctx &c) {
         // The flags read are not compared; the entry rests on the return value and the logged
         // command.
         uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {};
         return CIM_GetSystemBootOptions_BootFlags(&c.s, flags, T);
       }},
      {"SetSystemBootOptions_BootFlags",
       {"LIBIPMI_HL_SetSystemBootOptions_BootFlags"},
       true,
       [](Ctx &c) {
         const uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {0x80, 0x08, 0, 0, 0};
         return CIM_SetSystemBootOptions_BootFlags(&c.s, flags, T);
       }},

      // ---- users ----------------------------------------------------------------------
      {"GetMaxNumUsers",
       {"LIBIPMI_HL_GetMaxNumUsers"},
       true,
       [](Ctx &c) {
         uint8_t n = 0;
         int r = CIM_GetMaxNumUsers(&c.s, &n, T);
         // An n still at its initial 0 also ends in -2, so a hook that reports success without
         // filling the output is caught.
         return r ? r : n == 10 ? 0 : -2;
       }},
      {"GetUser",
       {"IPMICMD_GetUser"},
       true,
       [](Ctx &c) {
         // User 2 is the administrator in the simulated server; the access and e-mail entries ask
         // for the same one.
         GetUserNameReq_T req{2};
         GetUserNameRes_T res{};
         int r = CIM_GetUser(&c.s, &req, &res, T);
         // strncmp stops after 16 bytes, so the name field needs no terminator. Any difference
         // gives a nonzero result and fails the entry.
         return r ? r : std::strncmp(reinterpret_cast<char *>(res.UserName), "admin", 16);
       }},
      {"GetUserAccess",
       {"IPMICMD_GetUserAccess"},
       true,
       [](Ctx &c) {
         GetUserAccessReq_T req{IPMI_CHANNEL_PRESENT, 2};
         GetUserAccessRes_T res{};
         return CIM_GetUserAccess(&c.s, &req, &res, T);
       }},
      {"ModUser",
       {"LIBIPMI_HL_ModUser"},
       true,
       [](Ctx &c) { return CIM_ModUser(&c.s, 5, 1, "carol", "carol-pass", 3, 3, 1, 1, 1, T); }},
      {"DelUser", {"LIBIPMI_HL_DelUser"}, true, [](Ctx &c) { return CIM_DelUser(&c.s, 5, T); }},

      // ---- SEL and sensors ------------------------------------------------------------
      {"GetNumOfSELEntries",
       {"LIBIPMI_HL_GetNumOfSELEntries"},
       true,
       [](Ctx &c) {
         // The count is not compared, only requested; the maximum in the next entry is checked
         // against 512.
         uint16_t n = 0;
         return CIM_GetNumOfSELEntries(&c.s, &n, T);
       }},
      {"GetMaxPossibleSELEntries",
       {"LIBIPMI_HL_GetMaxPossibleSELEntries"},
       true,
       [](Ctx &c) {
         uint16_t n = 0;
         int r = CIM_GetMaxPossibleSELEntries(&c.s, &n, T);
         return r ? r : n == 512 ? 0 : -2;
       }},
      {"GetSELPolicy",
       {"LIBIPMI_HL_ZOQGetSELPolicy"},
       true,
       [](Ctx &c) {
         // Starts at 9 instead of 0, so that an output left unwritten does not read as a policy of
         // 0.
         uint8_t p = 9;
         int r = CIM_GetSELPolicy(&c.s, &p, T);
         return r ? r : p == LIBIPMI_SEL_POLICY_CIRCULAR ? 0 : -2;
       }},
      {"ClearSEL", {"IPMICMD_ClearSEL"}, true, [](Ctx &c) { return CIM_ClearSEL(&c.s, T); }},
      {"GetSensorReading",
       {"IPMICMD_GetSensorReading"},
       true,
       [](Ctx &c) {
         GetSensorReadingReq_T req{1};
         GetSensorReadingRes_T res{};
         return CIM_GetSensorReading(&c.s, &req, &res, T);
       }},
      {"FailOver_RedundancySet", {}, true, [](Ctx &) { return CIM_FailOver_RedundancySet(); }},

      // ---- LAN interfaces ---------------------------------------------------------------
      {"IsBondEnabled",
       {"LIBIPMI_HL_IsBondEnabled"},
       true,
       [](Ctx &c) {
         BondStatus_T st{};
         return CIM_IsBondEnabled(&c.s, &st, T);
       }},
      {"GetBondEnable",
       {"LIBIPMI_HL_GetBondEnable"},
       true,
       [](Ctx &c) {
         BondConfig_T cfg{};
         return CIM_GetBondEnable(&c.s, 0, &cfg, T);
       }},
      {"SetBondEnable",
       {"LIBIPMI_HL_GetBondEnable", "LIBIPMI_HL_SetBondEnable"},
       true,
       [](Ctx &c) {
         BondConfig_T cfg{};
         // Reads the current configuration first, so that the set writes back what the server
         // already has. The read is logged as well, hence the two commands in the list.
         CIM_GetBondEnable(&c.s, 0, &cfg, T);
         return CIM_SetBondEnable(&c.s, &cfg, T);
       }},
      {"GetLANCount",
       {"LIBIPMI_HL_GetLANCount"},
       true,
       [](Ctx &c) {
         // The index array has full size because the hook is not told its capacity.
         uint8_t n = 0, idx[LIBIPMI_MAX_LAN_INTERFACES] = {};
         int r = CIM_GetLANCount(&c.s, &n, idx, T);
         return r ? r : n == 2 ? 0 : -2;
       }},
      {"GetChannelNum",
       {"LIBIPMI_HL_GetChannelNum"},
       true,
       [](Ctx &c) {
         // Index 1 leads to channel 8, the channel that the VLAN entry below uses directly.
         uint8_t ch = 0;
         int r = CIM_GetChannelNum(&c.s, 1, &ch, T);
         return r ? r : ch == 8 ? 0 : -2;
       }},
      {"GetLANIndex",
       {"LIBIPMI_HL_GetLANIndex"},
       true,
       [](Ctx &c) {
         char name[LIBIPMI_LAN_IFNAME_SIZE] = {};
         int r = CIM_GetLANIndex(&c.s, 0, name, T);
         return r ? r : std::strcmp(name, "eth0");
       }},
      {"GetLANEnable",
       {"LIBIPMI_HL_GetLANEnable"},
       true,
       [](Ctx &c) {
         uint8_t e = 0;
         return CIM_GetLANEnable(&c.s, 0, &e, T);
       }},
      {"SetLANEnable",
       {"LIBIPMI_HL_SetLANEnable"},
       true,
       [](Ctx &c) { return CIM_SetLANEnable(&c.s, 1, 3, T); }},
      {"Get_MACAddress",
       {"LIBIPMI_HL_GetMACAddress"},
       true,
       [](Ctx &c) {
         uint8_t mac[6] = {};
         int r = CIM_Get_MACAddress(&c.s, mac, 1, T);
         // Only the last byte is compared. It starts at 0, so an array left unfilled fails.
         return r ? r : mac[5] == 0x01 ? 0 : -2;
       }},
      {"GetPHYConfig",
       {"LIBIPMI_HL_GetPHYConfig"},
       true,
       [](Ctx &c) {
         PhyConfig_T phy{};
         int r = CIM_GetPHYConfig(&c.s, 1, &phy, T);
         return r ? r : phy.Speed == 1000 ? 0 : -2;
       }},
      {"GetVlanStatus",
       {"LIBIPMI_HL_GetVlanStatus"},
       true,
       [](Ctx &c) {
         uint8_t en = 0, pri = 0;
         uint16_t id = 0;
         // Asks on channel 8, the second interface. The output order is enabled, ID, priority, and
         // only the ID is compared with 20.
         int r = CIM_GetVlanStatus(&c.s, &en, &id, &pri, 8, T);
         return r ? r : id == 20 ? 0 : -2;
       }},

      // ---- IPv4 and IPv6 --------------------------------------------------------------
      {"GetIPv4Address",
       {"LIBIPMI_HL_GetIPv4Address"},
       true,
       [](Ctx &c) {
         uint8_t a[4] = {};
         int r = CIM_GetIPv4Address(&c.s, a, 1, T);
         // Has to run before SetIPv4Address, which changes this last byte from 10 to 11.
         return r ? r : a[3] == 10 ? 0 : -2;
       }},
      {"SetIPv4Source",
       {"LIBIPMI_HL_SetIPv4Source"},
       true,
       [](Ctx &c) { return CIM_SetIPv4Source(&c.s, LIBIPMI_IP_SOURCE_STATIC, 1, T); }},
      {"SetIPv4Address",
       {"LIBIPMI_HL_SetIPv4Address"},
       true,
       [](Ctx &c) {
         // Follows the entry that makes the source static. The new last byte differs from the old
         // 10, so the later read can tell whether the change took effect.
         const uint8_t a[4] = {192, 0, 2, 11};
         return CIM_SetIPv4Address(&c.s, a, 1, T);
       }},
      {"SetIPv4NetMask",
       {"LIBIPMI_HL_SetIPv4NetMask"},
       true,
       [](Ctx &c) {
         const uint8_t m[4] = {255, 255, 255, 0};
         return CIM_SetIPv4NetMask(&c.s, m, 1, T);
       }},
      {"SetIPv4Gateway",
       {"LIBIPMI_HL_SetIPv4Gateway"},
       true,
       [](Ctx &c) {
         const uint8_t g[4] = {192, 0, 2, 254};
         return CIM_SetIPv4Gateway(&c.s, g, 1, T);
       }},
      {"GetIPv4NetworkCfg",
       {"LIBIPMI_HL_GetIPv4NetworkCfg"},
       true,
       [](Ctx &c) {
         uint8_t src = 0, a[4] = {}, m[4] = {}, g[4] = {};
         int r = CIM_GetIPv4NetworkCfg(&c.s, &src, a, m, g, 1, T);
         // Address byte 11 and gateway byte 254 come from the two setters above, so moving this
         // entry ahead of them would return -2. Source and netmask are read but not compared.
         return r ? r : (a[3] == 11 && g[3] == 254) ? 0 : -2;  // the values set above
       }},
      {"GetIPv6NetworkCfg",
       {"LIBIPMI_HL_GetIPv6NetworkCfg"},
       true,
       [](Ctx &c) {
         uint8_t src = 0, a[16] = {}, prefix = 0, g[16] = {};
         return CIM_GetIPv6NetworkCfg(&c.s, &src, a, &prefix, g, 1, T);
       }},
      {"GetAllIPv6Addresses",
       {"LIBIPMI_HL_GetAllIPv6Addresses"},
       true,
       [](Ctx &c) {
         IPv6AddressBlock_T block{};
         uint8_t n = 0;
         int r = CIM_GetAllIPv6Addresses(&c.s, 1, &block, &n, T);
         // Counts the addresses before SetIPv6Address runs; the expected 2 belongs to the server's
         // initial state.
         return r ? r : n == 2 ? 0 : -2;
       }},
      {"SetIPv6Source",
       {"LIBIPMI_HL_SetIPv6Source"},
       true,
       [](Ctx &c) { return CIM_SetIPv6Source(&c.s, LIBIPMI_IP_SOURCE_STATIC, 1, T); }},
      {"SetIPv6Address",
       {"LIBIPMI_HL_SetIPv6Address"},
       true,
       [](Ctx &c) {
         // Sixteen bytes, most significant first. The first eight match those of the gateway set
         // below, so with the prefix length of 64 both lie in one network.
         const uint8_t a[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x11};
         return CIM_SetIPv6Address(&c.s, a, 1, T);
       }},
      {"SetIPv6Prefix",
       {"LIBIPMI_HL_SetIPv6Prefix"},
       true,
       [](Ctx &c) { return CIM_SetIPv6Prefix(&c.s, 64, 1, T); }},
      {"SetIPv6Gateway",
       {"LIBIPMI_HL_SetIPv6Gateway"},
       true,
       [](Ctx &c) {
         const uint8_t g[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x01};
         return CIM_SetIPv6Gateway(&c.s, g, 1, T);
       }},

      // ---- event filters and LAN destinations ---------------------------------------
      {"GetPEFTable",
       {"LIBIPMI_HL_GetPEFTable"},
       true,
       [](Ctx &c) {
         // Sized for the whole table, since the call carries no capacity.
         PefFilterEntry_T table[LIBIPMI_PEF_TABLE_SIZE] = {};
         uint8_t n = 0;
         return CIM_GetPEFTable(&c.s, table, &n, T);
       }},
      {"GetPEFEntry",
       {"LIBIPMI_HL_GetPEFEntry"},
       true,
       [](Ctx &c) {
         PefFilterEntry_T e{};
         return CIM_GetPEFEntry(&c.s, 1, &e, T);
       }},
      {"SetPEFEntry",
       {"LIBIPMI_HL_SetPEFEntry"},
       true,
       [](Ctx &c) {
         // Writes filter 3 and leaves filter 1, read just above, alone. Fields not assigned here
         // are sent as zero.
         PefFilterEntry_T e{};
         e.SensorType = 0xFF;
         e.SensorNum = 0xFF;
         return CIM_SetPEFEntry(&c.s, 3, &e, T);
       }},
      {"GetLANDestinationType_AddrTable",
       {"LIBIPMI_HL_GetLANDestinationType_AddrTable"},
       true,
       [](Ctx &c) {
         // The two arrays are filled side by side under the single count n, so they need the same
         // size.
         LanDestType_T types[LIBIPMI_MAX_LAN_DESTINATIONS] = {};
         LanDestAddr_T addrs[LIBIPMI_MAX_LAN_DESTINATIONS] = {};
         uint8_t n = 0;
         return CIM_GetLANDestinationType_AddrTable(&c.s, types, addrs, &n, 1, T);
       }},
      {"GetLANDestinationV6Address",
       {"LIBIPMI_HL_GetLANDestinationV6Address"},
       true,
       [](Ctx &c) {
         LanDestV6Addr_T a{};
         return CIM_GetLANDestinationV6Address(&c.s, 1, 2, &a, T);
       }},
      {"SetLANDestinationType",
       {"LIBIPMI_HL_SetLANDestinationType"},
       true,
       [](Ctx &c) { return CIM_SetLANDestinationType(&c.s, 1, 3, 0, T); }},
      {"SetLANDestinationAddress",
       {"LIBIPMI_HL_SetLANDestinationAddress"},
       true,
       [](Ctx &c) {
         // Destination 3 had its type set by the entry before. The format constant has to agree
         // with the four bytes passed.
         const uint8_t a[4] = {192, 0, 2, 51};
         return CIM_SetLANDestinationAddress(&c.s, 1, 3, LIBIPMI_DEST_ADDR_IPV4, a, T);
       }},
      {"SetLANDestinationV6Address",
       {"LIBIPMI_HL_SetLANDestinationV6Address"},
       true,
       [](Ctx &c) {
         // The same destination 3, now with sixteen bytes and the matching IPv6 format.
         const uint8_t a[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x51};
         return CIM_SetLANDestinationV6Address(&c.s, 1, 3, LIBIPMI_DEST_ADDR_IPV6, a, T);
       }},

      // ---- e-mail alerting --------------------------------------------------------------
      {"ZOQSetEmailDest",
       {"IPMICMD_ZOQSetEmailDest"},
       true,
       [](Ctx &c) {
         // Set comes before get here so that the next entry has a known value to find: destination
         // 4, user 3. Initialising the arrays fills the space behind each text with zeros.
         char subject[64] = "Alert Event Occurred", message[256] = "Following event occurred";
         return CIM_ZOQSetEmailDest(&c.s, 4, 3, subject, message, 1, T);
       }},
      {"ZOQGetEmailDest",
       {"IPMICMD_ZOQGetEmailDest"},
       true,
       [](Ctx &c) {
         uint8_t uid = 0;
         char subject[128] = {}, message[128] = {};
         int r = CIM_ZOQGetEmailDest(&c.s, 4, &uid, subject, message, 1, T);
         // uid began at 0, so a 3 can only come from the destination just written. The texts are
         // not compared.
         return r ? r : uid == 3 ? 0 : -2;  // as just set
       }},
      {"ZOQGetUserEmail",
       {"IPMICMD_ZOQGetUserEmail"},
       true,
       [](Ctx &c) {
         char email[LIBIPMI_USER_EMAIL_SIZE] = {};
         int r = CIM_ZOQGetUserEmail(&c.s, 2, email, T);
         return r ? r : std::strcmp(email, "admin@bmc.example.com");
       }},
      {"ZOQGetSMTPInfo",
       {"IPMICMD_ZOQGetSMTPInfo"},
       true,
       [](Ctx &c) {
         SmtpInfo_T info{};
         return CIM_ZOQGetSMTPInfo(&c.s, &info, 1, T);
       }},
      {"ZOQGetSMTP2Info",
       {"IPMICMD_ZOQGetSMTP2Info"},
       true,
       [](Ctx &c) {
         // The second mail server has a hook and a command of its own, so this entry proves that
         // the call does not end up at the first.
         SmtpInfo_T info{};
         return CIM_ZOQGetSMTP2Info(&c.s, &info, 1, T);
       }},
      {"ZOQGetSMTPServerInfo",
       {"IPMICMD_ZOQGetSMTPServerInfo"},
       true,
       [](Ctx &c) {
         char server[128] = {};
         int r = CIM_ZOQGetSMTPServerInfo(&c.s, server, 1, T);
         return r ? r : std::strcmp(server, "192.0.2.25");
       }},
      {"ZOQGetSMTPServer2Info",
       {"IPMICMD_ZOQGetSMTPServer2Info"},
       true,
       [](Ctx &c) {
         char server[128] = {};
         return CIM_ZOQGetSMTPServer2Info(&c.s, server, 1, T);
       }},
      {"ZOQGetSMTPServerInfoIPv6",
       {"IPMICMD_ZOQGetSMTPServerInfo_IPv6"},
       true,
       [](Ctx &c) {
         char server[128] = {};
         return CIM_ZOQGetSMTPServerInfoIPv6(&c.s, server, 1, T);
       }},
      {"ZOQGetSMTPServer2InfoIPv6",
       {"IPMICMD_ZOQGetSMTPServer2Info_IPv6"},
       true,
       [](Ctx &c) {
         char server[128] = {};
         int r = CIM_ZOQGetSMTPServer2InfoIPv6(&c.s, server, 1, T);
         // Compares text, not address bytes: the same IPv6 address written without the shortening
         // would fail.
         return r ? r : std::strcmp(server, "2001:db8:0:1::25");
       }},

      // ---- DNS ------------------------------------------------------------------------
      {"GetDNSSetting",
       {"LIBIPMI_HL_ZOQGetDNSSetting"},
       true,
       [](Ctx &c) {
         DNSSetting_T d{};
         return CIM_GetDNSSetting(&c.s, &d);
       }},
      {"SetDNSSetting",
       {"LIBIPMI_HL_ZOQSetDNSSetting"},
       true,
       [](Ctx &c) {
         DNSSetting_T d{0, 0, 0};
         return CIM_SetDNSSetting(&c.s, &d);
       }},
      {"GetDNSDomainSetting",
       {"LIBIPMI_HL_ZOQGetDNSDomainSetting"},
       true,
       [](Ctx &c) {
         DNSDomainSetting_T d{};
         return CIM_GetDNSDomainSetting(&c.s, &d);
       }},
      {"SetDNSDomainSetting",
       {"LIBIPMI_HL_ZOQSetDNSDomainSetting"},
       true,
       [](Ctx &c) {
         // Fills the structure by position, so reordering its members would change what is sent
         // without an error.
         DNSDomainSetting_T d{0, 0, 0, 12};
         return CIM_SetDNSDomainSetting(&c.s, &d);
       }},
      {"GetDNSHostSetting",
       {"LIBIPMI_HL_ZOQGetDNSHostSetting"},
       true,
       [](Ctx &c) {
         DNSHostSetting_T h{};
         return CIM_GetDNSHostSetting(&c.s, &h);
       }},
      {"SetDNSHostSetting",
       {"LIBIPMI_HL_ZOQSetDNSHostSetting"},
       true,
       [](Ctx &c) {
         // The 7 matches the number of characters in the name beside it, without the terminator;
         // change the two together.
         DNSHostSetting_T h{0, 7, "bmc-two"};
         return CIM_SetDNSHostSetting(&c.s, &h);
       }},
      {"GetDNSRegister",
       {"LIBIPMI_HL_ZOQGetDNSRegister"},
       true,
       [](Ctx &c) {
         DNSRegister_T reg{};
         int r = CIM_GetDNSRegister(&c.s, &reg);
         // Only the first element of RegisterBMC is compared.
         return r ? r : reg.RegisterBMC[0] == 1 ? 0 : -2;
       }},
      {"SetDNSIPAddress",
       {"LIBIPMI_HL_ZOQSetDNSIPAddress"},
       true,
       [](Ctx &c) {
         // The buffer holds 16 bytes, but the length argument of 4 limits the address to the first
         // four.
         const uint8_t a[16] = {192, 0, 2, 153};
         return CIM_SetDNSIPAddress(&c.s, 2, a, 4);
       }},
      {"GetDNSIPAddress",
       {"LIBIPMI_HL_ZOQGetDNSIPAddress"},
       true,
       [](Ctx &c) {
         uint8_t a[16] = {}, len = 0;
         int r = CIM_GetDNSIPAddress(&c.s, 2, a, &len);
         // Reads slot 2, written by the entry before: the length must come back as 4 and the last
         // byte as 153. Both start at 0, so an unfilled answer fails.
         return r ? r : (len == 4 && a[3] == 153) ? 0 : -2;
       }},
      {"SetDNSDomainName",
       {"LIBIPMI_HL_ZOQSetDNSDomainName", "LIBIPMI_HL_ZOQSetDNSDomainName",
        "LIBIPMI_HL_ZOQSetDNSDomainName", "LIBIPMI_HL_ZOQSetDNSDomainName"},
       true,
       [](Ctx &c) {
         char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = "lab.example.org";
         // A single call, but the exact list names the same command four times, so the base hook
         // carries out the setting in four steps.
         return CIM_SetDNSDomainName(&c.s, name);
       }},
      {"GetDNSDomainName",
       {"LIBIPMI_HL_ZOQGetDNSDomainName", "LIBIPMI_HL_ZOQGetDNSDomainName",
        "LIBIPMI_HL_ZOQGetDNSDomainName", "LIBIPMI_HL_ZOQGetDNSDomainName"},
       true,
       [](Ctx &c) {
         char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
         int r = CIM_GetDNSDomainName(&c.s, name);
         // The whole name must match what the previous entry set, although it is collected by four
         // commands; a missing or misplaced piece makes strcmp nonzero.
         return r ? r : std::strcmp(name, "lab.example.org");
       }},
      {"SetDNSRestart",
       {"LIBIPMI_HL_ZOQSetDNSRestart"},
       true,
       [](Ctx &c) { return CIM_SetDNSRestart(&c.s); }},

  };
}

}  // namespace gate_entries
