/* Base hooks: IPMI sessions. */
#ifndef ZOQHOOKS_SESSION_H
#define ZOQHOOKS_SESSION_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* Opens a local session with the user name, password and privilege byte
   the provider core read from its stored session parameters:
   LIBIPMI_Create_IPMI_Local_Session(session, user_name, password,
   privilege, 0, 2, timeout).  A local session has no host or port, so
   those and the other numbers of the stored parameters are not used. */
BMC_EXPORT int ZOQ_Create_IPMI20_Session(IPMISession *session, const char *host, uint16_t port,
                                         const char *user_name, const char *password,
                                         uint8_t number_c, int reserved7, int reserved8,
                                         uint8_t *privilege, uint8_t number_e, uint8_t number_a,
                                         uint8_t number_b, int reserved13, int reserved14,
                                         int timeout);

/* LIBIPMI_CloseSession. */
BMC_EXPORT int ZOQ_Close_Session(IPMISession *session);

BMC_END_C

#endif /* ZOQHOOKS_SESSION_H */
