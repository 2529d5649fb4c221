/* Base hooks: e-mail alerting — user addresses, e-mail destinations and SMTP
   settings.  Each forwards to the IPMICMD_ function of libbmccmd named
   beside it. */
#ifndef ZOQHOOKS_MAIL_H
#define ZOQHOOKS_MAIL_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* IPMICMD_ZOQGetUserEmail. */
BMC_EXPORT int ZOQ_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email, int timeout);

/* IPMICMD_ZOQGetEmailDest and _Set... with the channel passed as its low
   byte. */
BMC_EXPORT int ZOQ_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id,
                                   char *subject, char *message, int channel, int timeout);
BMC_EXPORT int ZOQ_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id,
                                   const char *subject, const char *message, int channel,
                                   int timeout);

/* IPMICMD_ZOQGetSMTPInfo, IPMICMD_ZOQGetSMTP2Info. */
BMC_EXPORT int ZOQ_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                  int timeout);
BMC_EXPORT int ZOQ_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                   int timeout);

/* IPMICMD_ZOQGetSMTPServerInfo, IPMICMD_ZOQGetSMTPServer2Info,
   IPMICMD_ZOQGetSMTPServerInfo_IPv6, IPMICMD_ZOQGetSMTPServer2Info_IPv6. */
BMC_EXPORT int ZOQ_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel,
                                        int timeout);
BMC_EXPORT int ZOQ_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel,
                                         int timeout);
BMC_EXPORT int ZOQ_ZOQGetSMTPServerInfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                            int timeout);
BMC_EXPORT int ZOQ_ZOQGetSMTPServer2InfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                             int timeout);

BMC_END_C

#endif /* ZOQHOOKS_MAIL_H */
