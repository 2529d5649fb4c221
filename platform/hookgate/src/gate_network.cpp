// Hook entry points: LAN, IP, alert destinations, e-mail and DNS.  Each does
// what its base hook does.

#include "hookgate.h"

// Forwards calls about a BMC's LAN, IP, alert, mail and DNS settings to the ZOQ_ function with the
// same name stem, passing the arguments in the order received and returning its int untouched.
// Callers arrive by name or through the table that Get_Function_Pointer fills. The functions hold
// no state, check no argument and never call each other, so the order between calls, such as
// reading a config before writing it back, is left to the caller. Table slots are void pointers,
// so the compiler cannot match a signature changed here against callers that cast them.
int CIM_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout) {
  return ZOQ_IsBondEnabled(session, status, timeout);
}
int CIM_GetBondEnable(IPMISession *session, uint8_t bond_number, BondConfig_T *config,
                      int timeout) {
  return ZOQ_GetBondEnable(session, bond_number, config, timeout);
}
// Unlike the getter, it takes no bond number, so the base hook sees only what config holds. A
// caller that wants to change one field fills config with CIM_GetBondEnable first, so that the
// other fields keep their values.
int CIM_SetBondEnable(IPMISession *session, const BondConfig_T *config, int timeout) {
  return ZOQ_SetBondEnable(session, config, timeout);
}
// No capacity is passed for indexes, so the caller has to provide room for the largest answer; the
// tests size the array with LIBIPMI_MAX_LAN_INTERFACES.
int CIM_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes, int timeout) {
  return ZOQ_GetLANCount(session, count, indexes, timeout);
}
// Translates an interface index into the channel that the address calls below expect. The two
// numbers differ: on the simulated server index 1 gives channel 8. Both are uint8_t, so the
// compiler does not notice when one is passed for the other.
int CIM_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel, int timeout) {
  return ZOQ_GetChannelNum(session, index, channel, timeout);
}
int CIM_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout) {
  return ZOQ_GetLANIndex(session, index, name, timeout);
}
int CIM_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable, int timeout) {
  return ZOQ_GetLANEnable(session, index, enable, timeout);
}
// The interface is chosen by index, not by channel. enable is passed on as a number and must not
// be narrowed to a bool, since callers also send values above 1; the tests send 3.
int CIM_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable, int timeout) {
  return ZOQ_SetLANEnable(session, index, enable, timeout);
}
int CIM_Get_MACAddress(IPMISession *session, uint8_t *mac, uint8_t channel, int timeout) {
  return ZOQ_Get_MACAddress(session, mac, channel, timeout);
}
int CIM_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config, int timeout) {
  return ZOQ_GetPHYConfig(session, channel, config, timeout);
}
// channel is an int here and a uint8_t in the neighbouring address calls. A value of 264 arrives
// here whole, but would already be cut to 8 on its way into CIM_GetIPv4Address.
int CIM_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id, uint8_t *priority,
                      int channel, int timeout) {
  return ZOQ_GetVlanStatus(session, enabled, vlan_id, priority, channel, timeout);
}
int CIM_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel, int timeout) {
  return ZOQ_GetIPv4Address(session, address, channel, timeout);
}
// Address, netmask, gateway and source are four separate calls. When a later one fails, the
// earlier ones have already been passed on, and nothing here takes them back.
int CIM_SetIPv4Address(IPMISession *session, const uint8_t *address, uint8_t channel, int timeout) {
  return ZOQ_SetIPv4Address(session, address, channel, timeout);
}
int CIM_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask, uint8_t channel, int timeout) {
  return ZOQ_SetIPv4NetMask(session, netmask, channel, timeout);
}
int CIM_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel, int timeout) {
  return ZOQ_SetIPv4Gateway(session, gateway, channel, timeout);
}
int CIM_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return ZOQ_SetIPv4Source(session, source, channel, timeout);
}
// The four outputs share one pointer type, so swapping two of them in the forwarded call would
// still compile. The order is source, address, netmask, gateway.
int CIM_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address, uint8_t *netmask,
                          uint8_t *gateway, int channel, int timeout) {
  return ZOQ_GetIPv4NetworkCfg(session, source, address, netmask, gateway, channel, timeout);
}
// Follows the IPv4 call, except that the third output is a prefix length in a single byte instead
// of a four-byte mask, and the address and gateway buffers take 16 bytes.
int CIM_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address, uint8_t *prefix,
                          uint8_t *gateway, int channel, int timeout) {
  return ZOQ_GetIPv6NetworkCfg(session, source, address, prefix, gateway, channel, timeout);
}
int CIM_GetAllIPv6Addresses(IPMISession *session, uint8_t channel, IPv6AddressBlock_T *block,
                            uint8_t *count, int timeout) {
  return ZOQ_GetAllIPv6Addresses(session, channel, block, count, timeout);
}
int CIM_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return ZOQ_SetIPv6Source(session, source, channel, timeout);
}
int CIM_SetIPv6Address(IPMISession *session, const uint8_t *address, uint8_t channel, int timeout) {
  return ZOQ_SetIPv6Address(session, address, channel, timeout);
}
int CIM_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel, int timeout) {
  return ZOQ_SetIPv6Prefix(session, prefix, channel, timeout);
}
int CIM_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel, int timeout) {
  return ZOQ_SetIPv6Gateway(session, gateway, channel, timeout);
}
// The table comes without a capacity, so the caller must bring enough entries; the tests use
// LIBIPMI_PEF_TABLE_SIZE. count is purely a result and does not limit what is written.
int CIM_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count, int timeout) {
  return ZOQ_GetPEFTable(session, table, count, timeout);
}
int CIM_GetPEFEntry(IPMISession *session, uint8_t filter_number, PefFilterEntry_T *entry,
                    int timeout) {
  return ZOQ_GetPEFEntry(session, filter_number, entry, timeout);
}
int CIM_SetPEFEntry(IPMISession *session, uint8_t filter_number, const PefFilterEntry_T *entry,
                    int timeout) {
  return ZOQ_SetPEFEntry(session, filter_number, entry, timeout);
}
// types and addresses are two arrays that share one count. Neither size is passed, so both need
// room for LIBIPMI_MAX_LAN_DESTINATIONS entries, as in the tests.
int CIM_GetLANDestinationType_AddrTable(IPMISession *session, LanDestType_T *types,
                                        LanDestAddr_T *addresses, uint8_t *count, int channel,
                                        int timeout) {
  return ZOQ_GetLANDestinationType_AddrTable(session, types, addresses, count, channel, timeout);
}
int CIM_GetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                   LanDestV6Addr_T *address, int timeout) {
  return ZOQ_GetLANDestinationV6Address(session, channel, index, address, timeout);
}
int CIM_SetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index, uint8_t type,
                              int timeout) {
  return ZOQ_SetLANDestinationType(session, channel, index, type, timeout);
}
// format tells the base hook how to read address, which carries no length of its own. channel,
// index and format are neighbouring uint8_t values, so a swapped pair would compile without a
// warning.
int CIM_SetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                 uint8_t format, const uint8_t *address, int timeout) {
  return ZOQ_SetLANDestinationAddress(session, channel, index, format, address, timeout);
}
int CIM_SetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                   uint8_t format, const uint8_t *address, int timeout) {
  return ZOQ_SetLANDestinationV6Address(session, channel, index, format, address, timeout);
}
// The base name doubles the prefix because only the leading CIM_ is replaced by ZOQ_ and the rest
// of this name starts with ZOQ itself. The table test pairs names by this rule, so shortening
// either one breaks it.
int CIM_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email, int timeout) {
  return ZOQ_ZOQGetUserEmail(session, user_id, email, timeout);
}
// subject and message are output buffers without a stated size; the tests give each 128 bytes.
// user_id is a pointer here but a plain value in the setter.
int CIM_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id, char *subject,
                        char *message, int channel, int timeout) {
  return ZOQ_ZOQGetEmailDest(session, index, user_id, subject, message, channel, timeout);
}
int CIM_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id, const char *subject,
                        const char *message, int channel, int timeout) {
  return ZOQ_ZOQSetEmailDest(session, index, user_id, subject, message, channel, timeout);
}
int CIM_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return ZOQ_ZOQGetSMTPInfo(session, info, channel, timeout);
}
int CIM_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return ZOQ_ZOQGetSMTP2Info(session, info, channel, timeout);
}
int CIM_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return ZOQ_ZOQGetSMTPServerInfo(session, server, channel, timeout);
}
int CIM_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return ZOQ_ZOQGetSMTPServer2Info(session, server, channel, timeout);
}
int CIM_ZOQGetSMTPServerInfoIPv6(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return ZOQ_ZOQGetSMTPServerInfoIPv6(session, server, channel, timeout);
}
int CIM_ZOQGetSMTPServer2InfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                  int timeout) {
  return ZOQ_ZOQGetSMTPServer2InfoIPv6(session, server, channel, timeout);
}
// The DNS calls take no timeout, so a caller cannot bound them from here.
int CIM_GetDNSSetting(IPMISession *session, DNSSetting_T *setting) {
  return ZOQ_GetDNSSetting(session, setting);
}
int CIM_SetDNSSetting(IPMISession *session, const DNSSetting_T *setting) {
  return ZOQ_SetDNSSetting(session, setting);
}
int CIM_GetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting) {
  return ZOQ_GetDNSDomainSetting(session, setting);
}
int CIM_SetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting) {
  return ZOQ_SetDNSDomainSetting(session, setting);
}
int CIM_GetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting) {
  return ZOQ_GetDNSHostSetting(session, setting);
}
int CIM_SetDNSHostSetting(IPMISession *session, const DNSHostSetting_T *setting) {
  return ZOQ_SetDNSHostSetting(session, setting);
}
int CIM_GetDNSRegister(IPMISession *session, DNSRegister_T *reg) {
  return ZOQ_GetDNSRegister(session, reg);
}
// length is an output that says how many bytes of address count, for example 4 for an IPv4 server
// in a 16-byte buffer. In the setter the caller supplies it.
int CIM_GetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address, uint8_t *length) {
  return ZOQ_GetDNSIPAddress(session, index, address, length);
}
int CIM_SetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                        uint8_t length) {
  return ZOQ_SetDNSIPAddress(session, index, address, length);
}
// None of the DNS setters calls this, so a caller that wants the restart has to request it after
// its changes.
int CIM_SetDNSRestart(IPMISession *session) { return ZOQ_SetDNSRestart(session); }
int CIM_GetDNSDomainName(IPMISession *session, char *name) {
  return ZOQ_GetDNSDomainName(session, name);
}
// One call can cost several BMC commands: the tests see four for a single name, and four again
// when it is read back.
int CIM_SetDNSDomainName(IPMISession *session, const char *name) {
  return ZOQ_SetDNSDomainName(session, name);
}
