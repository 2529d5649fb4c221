/* Base hooks: platform event filters, alert policies and the LAN alert
   destinations.  Each forwards to LIBIPMI_HL_<Name> of libbmccmd. */
#ifndef ZOQHOOKS_ALERTS_H
#define ZOQHOOKS_ALERTS_H

#include "libbmccmd.h"

/* Gives C callers access to the BMC's alerting set-up over an IPMI session. The table getters
   return entries together with a count, while the other calls address one entry by number, or one
   destination by channel and index. A LAN destination's type and its address are set through
   separate calls. */
BMC_BEGIN_C

/* ---- event filters and alert policies ---------------------------------- */

BMC_EXPORT int ZOQ_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count,
                               int timeout);
BMC_EXPORT int ZOQ_GetPEFEntry(IPMISession *session, uint8_t filter_number, PefFilterEntry_T *entry,
                               int timeout);
/* The entry is const here and writable in the getter, so one structure can be read, edited and
   written back under the same filter number. */
BMC_EXPORT int ZOQ_SetPEFEntry(IPMISession *session, uint8_t filter_number,
                               const PefFilterEntry_T *entry, int timeout);
BMC_EXPORT int ZOQ_GetAlertTable(IPMISession *session, AlertPolicyEntry_T *table, uint8_t *count,
                                 int timeout);
BMC_EXPORT int ZOQ_GetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                                   AlertPolicyEntry_T *entry, int timeout);
BMC_EXPORT int ZOQ_SetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                                   const AlertPolicyEntry_T *entry, int timeout);

/* ---- LAN destinations ---------------------------------------------------- */

/* With the channel passed as its low byte. */
BMC_EXPORT int ZOQ_GetLANDestinationType_AddrTable(IPMISession *session, LanDestType_T *types,
                                                   LanDestAddr_T *addresses, uint8_t *count,
                                                   int channel, int timeout);
/* Channel is already a byte here, unlike in the table call above, so a wider argument is cut at
   the call: 0x101 arrives as 1. */
BMC_EXPORT int ZOQ_GetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                              LanDestV6Addr_T *address, int timeout);
BMC_EXPORT int ZOQ_GetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                                         LanDestType_T *type, int timeout);
BMC_EXPORT int ZOQ_GetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                            LanDestAddr_T *address, int timeout);
BMC_EXPORT int ZOQ_GetNumOfLANDestinationEntries(IPMISession *session, uint8_t channel,
                                                 uint8_t *count, int timeout);
BMC_EXPORT int ZOQ_SetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                                         uint8_t type, int timeout);
/* No length goes with the address, so the buffer must hold as many bytes as the command reads. */
BMC_EXPORT int ZOQ_SetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                            uint8_t format, const uint8_t *address, int timeout);
/* Has the same parameter types as the setter above, so the compiler cannot notice when the wrong
   one of the two is called. */
BMC_EXPORT int ZOQ_SetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                              uint8_t format, const uint8_t *address, int timeout);

BMC_END_C

#endif /* ZOQHOOKS_ALERTS_H */
