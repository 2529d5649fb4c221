/*
 * libbmccmd: e-mail alerting — the e-mail destinations of each LAN channel
 * and the SMTP settings of its primary and secondary mail server.
 *
 * The SMTP password is kept as the server needs it for authentication; it
 * is the one secret the BMC hands out, and only through these commands.
 */
#ifndef LIBBMCCMD_MAIL_H
#define LIBBMCCMD_MAIL_H

#include "libbmccmd/session.h"

/* Room of the e-mail destination texts the callers provide for a get, and
   the longest texts kept (a set reads at most that many bytes, so a subject
   in a 64-byte buffer and a message in a 128-byte one are safe). */
#define LIBIPMI_EMAIL_TEXT_SIZE 128
#define LIBIPMI_MAX_EMAIL_SUBJECT_LEN 63
#define LIBIPMI_MAX_EMAIL_MESSAGE_LEN 127

/* Room of a server address text; the longest address written is 45
   characters (an IPv6 text), so 46 bytes suffice. */
#define LIBIPMI_SMTP_SERVER_SIZE 46

/* The SMTP settings of one server (262 bytes).  The callers copy the texts
   and the flag without reading them; their meaning is our own choice. */
typedef struct LIBIPMI_PACKED SmtpInfo_T {
  uint8_t Enable;      /* 0: non-zero = this server is enabled */
  char UserName[65];   /* 1: SMTP authentication user */
  char Password[65];   /* 66: SMTP authentication password */
  char SenderAddr[64]; /* 131: sender ("From") address */
  char HostName[64];   /* 195: the BMC's name in the greeting */
  uint8_t AuthEnable;  /* 259: 1 = authenticate */
  uint16_t Port;       /* 260 */
} SmtpInfo_T;
LIBIPMI_LAYOUT(SmtpInfo_T, 262);
LIBIPMI_FIELD_AT(SmtpInfo_T, Password, 66);
LIBIPMI_FIELD_AT(SmtpInfo_T, SenderAddr, 131);
LIBIPMI_FIELD_AT(SmtpInfo_T, HostName, 195);
LIBIPMI_FIELD_AT(SmtpInfo_T, AuthEnable, 259);
LIBIPMI_FIELD_AT(SmtpInfo_T, Port, 260);

BMC_BEGIN_C

/* E-mail destination index of a channel: the BMC user whose address
   receives the alert, a subject and a message (NUL-terminated in
   LIBIPMI_EMAIL_TEXT_SIZE bytes each).  A user id of 0 clears the
   destination; one above the user count: 0xCC.  Longer texts are cut.
   (Alert delivery, listener destinations, mail alert daemon.) */
BMC_EXPORT int IPMICMD_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id,
                                       char *subject, char *message, uint8_t channel, int timeout);
BMC_EXPORT int IPMICMD_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id,
                                       const char *subject, const char *message, uint8_t channel,
                                       int timeout);

/* SMTP settings of the primary and the secondary server of a channel. */
BMC_EXPORT int IPMICMD_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                      int timeout);
BMC_EXPORT int IPMICMD_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                       int timeout);

/* Server addresses as text (LIBIPMI_SMTP_SERVER_SIZE bytes): the IPv4 one
   and the IPv6 one as configured; an unset address reads "0.0.0.0", "::" or
   the empty text, as it was set. */
BMC_EXPORT int IPMICMD_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel,
                                            int timeout);
BMC_EXPORT int IPMICMD_ZOQGetSMTPServerInfo_IPv6(IPMISession *session, char *server,
                                                 uint8_t channel, int timeout);
BMC_EXPORT int IPMICMD_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel,
                                             int timeout);
BMC_EXPORT int IPMICMD_ZOQGetSMTPServer2Info_IPv6(IPMISession *session, char *server,
                                                  uint8_t channel, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_MAIL_H */
