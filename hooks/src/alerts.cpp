// Base hooks: event filters, alert policies and LAN destinations; forwards
// to libbmccmd, the channel of the table read narrowed to its low byte.

#include "zoqhooks/alerts.h"

#include "low_byte.h"

using zoqhooks::low_byte;

// Gives callers one hook per library command for event filters, alert policies and LAN
// destinations. Each call makes a single libbmccmd request with the caller's session and time-out
// and returns the library's result unchanged, so callers must read the library's own codes.
// Nothing is kept between calls; results come back through the caller's pointers. The table hooks
// fetch a whole list, while the entry hooks address one item by its number.
int ZOQ_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count, int timeout) {
  return LIBIPMI_HL_GetPEFTable(session, table, count, timeout);
}
int ZOQ_GetPEFEntry(IPMISession *session, uint8_t filter_number, PefFilterEntry_T *entry,
                    int timeout) {
  return LIBIPMI_HL_GetPEFEntry(session, filter_number, entry, timeout);
}
// The entry is const here, while the matching read hook fills one in, so the same structure type
// serves both directions.
int ZOQ_SetPEFEntry(IPMISession *session, uint8_t filter_number, const PefFilterEntry_T *entry,
                    int timeout) {
  return LIBIPMI_HL_SetPEFEntry(session, filter_number, entry, timeout);
}
int ZOQ_GetAlertTable(IPMISession *session, AlertPolicyEntry_T *table, uint8_t *count,
                      int timeout) {
  return LIBIPMI_HL_GetAlertTable(session, table, count, timeout);
}
int ZOQ_GetAnAlertEntry(IPMISession *session, uint8_t entry_number, AlertPolicyEntry_T *entry,
                        int timeout) {
  return LIBIPMI_HL_GetAnAlertEntry(session, entry_number, entry, timeout);
}
// Both the entry number and the entry itself are passed on as given; the hook does not compare the
// number with anything inside the entry.
int ZOQ_SetAnAlertEntry(IPMISession *session, uint8_t entry_number, const AlertPolicyEntry_T *entry,
                        int timeout) {
  return LIBIPMI_HL_SetAnAlertEntry(session, entry_number, entry, timeout);
}

// The channel comes in as an int and is cut to eight bits before the call: 0x101 reaches the
// library as 1, and -1 as 255. The other destination hooks take a uint8_t, so their callers'
// values are already bytes.
int ZOQ_GetLANDestinationType_AddrTable(IPMISession *session, LanDestType_T *types,
                                        LanDestAddr_T *addresses, uint8_t *count, int channel,
                                        int timeout) {
  return LIBIPMI_HL_GetLANDestinationType_AddrTable(session, types, addresses, count,
                                                    low_byte(channel), timeout);
}
// IPv6 destinations have their own address type and their own library call, so a caller picks this
// hook or ZOQ_GetLANDestinationAddress; neither falls back to the other.
int ZOQ_GetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                   LanDestV6Addr_T *address, int timeout) {
  return LIBIPMI_HL_GetLANDestinationV6Address(session, channel, index, address, timeout);
}
int ZOQ_GetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                              LanDestType_T *type, int timeout) {
  return LIBIPMI_HL_GetLANDestinationType(session, channel, index, type, timeout);
}
int ZOQ_GetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                 LanDestAddr_T *address, int timeout) {
  return LIBIPMI_HL_GetLANDestinationAddress(session, channel, index, address, timeout);
}
int ZOQ_GetNumOfLANDestinationEntries(IPMISession *session, uint8_t channel, uint8_t *count,
                                      int timeout) {
  return LIBIPMI_HL_GetNumOfLANDestinationEntries(session, channel, count, timeout);
}
// Channel, index and type are all uint8_t, so the compiler accepts them in any order; keep the
// sequence the same as in the library call.
int ZOQ_SetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index, uint8_t type,
                              int timeout) {
  return LIBIPMI_HL_SetLANDestinationType(session, channel, index, type, timeout);
}
// The address is a bare byte pointer with no length beside it, so the caller's buffer must hold as
// many bytes as the library reads for an address.
int ZOQ_SetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                 uint8_t format, const uint8_t *address, int timeout) {
  return LIBIPMI_HL_SetLANDestinationAddress(session, channel, index, format, address, timeout);
}
int ZOQ_SetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                   uint8_t format, const uint8_t *address, int timeout) {
  return LIBIPMI_HL_SetLANDestinationV6Address(session, channel, index, format, address, timeout);
}
