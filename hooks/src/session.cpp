// Base hooks: IPMI sessions.

#include "zoqhooks/session.h"

namespace {

// What a local session asks of the command library beyond the login.
constexpr uint32_t kReserved = 0;
constexpr uint8_t kAuthType = 2;

}  // namespace

int ZOQ_Create_IPMI20_Session(IPMISession *session, const char *, uint16_t, const char *user_name,
                              const char *password, uint8_t, int, int, uint8_t *privilege, uint8_t,
                              uint8_t, uint8_t, int, int, int timeout) {
  return LIBIPMI_Create_IPMI_Local_Session(session, user_name, password, privilege, kReserved,
                                           kAuthType, timeout);
}

int ZOQ_Close_Session(IPMISession *session) { return LIBIPMI_CloseSession(session); }
