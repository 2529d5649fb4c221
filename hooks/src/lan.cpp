// Base hooks: LAN interfaces, channels and IP settings; forwards to
// libbmccmd, the channel narrowed to its low byte where the callers pass it
// as a wider integer.

#include "zoqhooks/lan.h"

#include "low_byte.h"

using zoqhooks::low_byte;

// Maps the LAN hooks one to one onto libbmccmd commands, covering bonding, interface state, link
// settings and IPv4 and IPv6 addressing. Session, time-out and buffers go through as given, and
// the library's result is returned unchanged. Some hooks select their target by interface index
// and others by channel; ZOQ_GetChannelNum takes an index and gives a channel, so the two numbers
// should not be used for one another. Nothing is cached, so each read goes to the library again.
int ZOQ_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout) {
  return LIBIPMI_HL_IsBondEnabled(session, status, timeout);
}
int ZOQ_GetBondEnable(IPMISession *session, uint8_t bond_number, BondConfig_T *config,
                      int timeout) {
  return LIBIPMI_HL_GetBondEnable(session, bond_number, config, timeout);
}
// Takes no bond number of its own, unlike ZOQ_GetBondEnable; the configuration structure is all
// that the library receives about the bond.
int ZOQ_SetBondEnable(IPMISession *session, const BondConfig_T *config, int timeout) {
  return LIBIPMI_HL_SetBondEnable(session, config, timeout);
}
// Fills both a count and an index array in one call. The array's capacity is not passed, so the
// caller must size it for the interfaces the library can report.
int ZOQ_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes, int timeout) {
  return LIBIPMI_HL_GetLANCount(session, count, indexes, timeout);
}
int ZOQ_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel, int timeout) {
  return LIBIPMI_HL_GetChannelNum(session, index, channel, timeout);
}
int ZOQ_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout) {
  return LIBIPMI_HL_GetLANIndex(session, index, name, timeout);
}
int ZOQ_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable, int timeout) {
  return LIBIPMI_HL_GetLANEnable(session, index, enable, timeout);
}
// Index and enable are both uint8_t, so swapping them would still compile.
int ZOQ_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable, int timeout) {
  return LIBIPMI_HL_SetLANEnable(session, index, enable, timeout);
}

// The buffer comes before the channel here, while ZOQ_GetPHYConfig takes the channel first.
int ZOQ_Get_MACAddress(IPMISession *session, uint8_t *mac, uint8_t channel, int timeout) {
  return LIBIPMI_HL_GetMACAddress(session, mac, channel, timeout);
}
int ZOQ_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config, int timeout) {
  return LIBIPMI_HL_GetPHYConfig(session, channel, config, timeout);
}
// The channel is an int and loses its upper bits before the call, so 0x108 selects channel 8.
int ZOQ_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id, uint8_t *priority,
                      int channel, int timeout) {
  return LIBIPMI_HL_GetVlanStatus(session, enabled, vlan_id, priority, low_byte(channel), timeout);
}

int ZOQ_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel, int timeout) {
  return LIBIPMI_HL_GetIPv4Address(session, address, channel, timeout);
}
int ZOQ_SetIPv4Address(IPMISession *session, const uint8_t *address, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv4Address(session, address, channel, timeout);
}
int ZOQ_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv4NetMask(session, netmask, channel, timeout);
}
int ZOQ_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv4Gateway(session, gateway, channel, timeout);
}
int ZOQ_GetIPv4Source(IPMISession *session, uint8_t *source, uint8_t channel, int timeout) {
  return LIBIPMI_HL_GetIPv4Source(session, source, channel, timeout);
}
// Source and channel have the same type, so only their order tells them apart: source first, then
// channel, as in the library call.
int ZOQ_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv4Source(session, source, channel, timeout);
}
// Reads source, address, netmask and gateway in one request, where the set hooks above change one
// of them at a time. The channel is an int here but a byte in those hooks, hence the narrowing.
int ZOQ_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address, uint8_t *netmask,
                          uint8_t *gateway, int channel, int timeout) {
  return LIBIPMI_HL_GetIPv4NetworkCfg(session, source, address, netmask, gateway, low_byte(channel),
                                      timeout);
}

// Follows the IPv4 version, except that the netmask is replaced by a prefix returned as a number
// through a byte pointer.
int ZOQ_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address, uint8_t *prefix,
                          uint8_t *gateway, int channel, int timeout) {
  return LIBIPMI_HL_GetIPv6NetworkCfg(session, source, address, prefix, gateway, low_byte(channel),
                                      timeout);
}
// Block and count are both outputs; the block's capacity is not passed, so the caller must allow
// for as many addresses as the library returns.
int ZOQ_GetAllIPv6Addresses(IPMISession *session, uint8_t channel, IPv6AddressBlock_T *block,
                            uint8_t *count, int timeout) {
  return LIBIPMI_HL_GetAllIPv6Addresses(session, channel, block, count, timeout);
}
int ZOQ_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv6Source(session, source, channel, timeout);
}
int ZOQ_SetIPv6Address(IPMISession *session, const uint8_t *address, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv6Address(session, address, channel, timeout);
}
// The prefix is passed by value, not by pointer like the address and gateway, and it comes before
// the channel, which is also a byte.
int ZOQ_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv6Prefix(session, prefix, channel, timeout);
}
int ZOQ_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel, int timeout) {
  return LIBIPMI_HL_SetIPv6Gateway(session, gateway, channel, timeout);
}
