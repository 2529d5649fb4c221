// Base hooks: e-mail alerting; forwards to libbmccmd, the channel of the
// e-mail destinations narrowed to its low byte.

#include "zoqhooks/mail.h"

#include "low_byte.h"

using zoqhooks::low_byte;

// Serves e-mail alerting by passing each request to one IPMICMD call and returning its result.
// User addresses are looked up by user id, while destinations are looked up by index and carry a
// user id, subject and message. Server settings have separate hooks for the first and second
// server.
int ZOQ_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email, int timeout) {
  return IPMICMD_ZOQGetUserEmail(session, user_id, email, timeout);
}

// Three outputs are filled in one call; the text buffers come without sizes, so the caller must
// make them large enough.
int ZOQ_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id, char *subject,
                        char *message, int channel, int timeout) {
  return IPMICMD_ZOQGetEmailDest(session, index, user_id, subject, message, low_byte(channel),
                                 timeout);
}
// The user id is a value here and a pointer in the getter. A channel of 0x102 is sent as 2.
int ZOQ_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id, const char *subject,
                        const char *message, int channel, int timeout) {
  return IPMICMD_ZOQSetEmailDest(session, index, user_id, subject, message, low_byte(channel),
                                 timeout);
}

int ZOQ_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return IPMICMD_ZOQGetSMTPInfo(session, info, channel, timeout);
}
int ZOQ_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return IPMICMD_ZOQGetSMTP2Info(session, info, channel, timeout);
}

// The server comes back as text, and IPv6 has its own pair of hooks, so the caller chooses the
// address family by choosing the hook.
int ZOQ_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return IPMICMD_ZOQGetSMTPServerInfo(session, server, channel, timeout);
}
int ZOQ_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return IPMICMD_ZOQGetSMTPServer2Info(session, server, channel, timeout);
}
int ZOQ_ZOQGetSMTPServerInfoIPv6(IPMISession *session, char *server, uint8_t channel, int timeout) {
  return IPMICMD_ZOQGetSMTPServerInfo_IPv6(session, server, channel, timeout);
}
int ZOQ_ZOQGetSMTPServer2InfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                  int timeout) {
  return IPMICMD_ZOQGetSMTPServer2Info_IPv6(session, server, channel, timeout);
}
