/* Base hooks: the BMC's DNS client.  Each calls LIBIPMI_HL_ZOQ<Name> of
   libbmccmd with the time-out 500 that DNS changes need, and answers 0 on
   success and -1 for any failure. */
#ifndef ZOQHOOKS_DNS_H
#define ZOQHOOKS_DNS_H

#include "libbmccmd.h"

/* Seconds the DNS commands may take: applying a change restarts the
   client. */
#define ZOQ_DNS_TIMEOUT 500

BMC_BEGIN_C

BMC_EXPORT int ZOQ_GetDNSSetting(IPMISession *session, DNSSetting_T *setting);
BMC_EXPORT int ZOQ_SetDNSSetting(IPMISession *session, const DNSSetting_T *setting);
BMC_EXPORT int ZOQ_GetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting);
BMC_EXPORT int ZOQ_SetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting);
BMC_EXPORT int ZOQ_GetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting);
BMC_EXPORT int ZOQ_SetDNSHostSetting(IPMISession *session, const DNSHostSetting_T *setting);
BMC_EXPORT int ZOQ_GetDNSRegister(IPMISession *session, DNSRegister_T *reg);
BMC_EXPORT int ZOQ_SetDNSRegister(IPMISession *session, const DNSRegister_T *reg);

BMC_EXPORT int ZOQ_GetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address,
                                   uint8_t *length);
BMC_EXPORT int ZOQ_SetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                                   uint8_t length);

BMC_EXPORT int ZOQ_SetDNSRestart(IPMISession *session);

/* The 256-byte domain name, moved as its four 64-byte blocks in order; the
   first block that fails stops the transfer (later blocks untouched). */
BMC_EXPORT int ZOQ_GetDNSDomainName(IPMISession *session, char *name);
BMC_EXPORT int ZOQ_SetDNSDomainName(IPMISession *session, const char *name);

BMC_END_C

#endif /* ZOQHOOKS_DNS_H */
