// Base hooks: IPMI users.  The callers hold privilege levels and flags in
// wider integers; the command library takes bytes, so those arguments are
// passed as their low byte.

#include "zoqhooks/users.h"

#include "low_byte.h"

using zoqhooks::low_byte;

// Offers user queries and changes as single library calls whose results are returned as they are.
// Callers refer to users by a byte-sized id, which the modify and delete hooks take by value. No
// user data is held here.
int ZOQ_GetMaxNumUsers(IPMISession *session, uint8_t *max_users, int timeout) {
  return LIBIPMI_HL_GetMaxNumUsers(session, max_users, timeout);
}

int ZOQ_GetUser(IPMISession *session, GetUserNameReq_T *request, GetUserNameRes_T *response,
                int timeout) {
  return IPMICMD_GetUser(session, request, response, timeout);
}

int ZOQ_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                      GetUserAccessRes_T *response, int timeout) {
  return IPMICMD_GetUserAccess(session, request, response, timeout);
}

// The id is a pointer here, so the library can hand back the one it used. An enable value of 0x100
// would arrive as 0, so flags must be set within the low eight bits.
int ZOQ_AddUser(IPMISession *session, const char *user_name, const char *password, uint8_t *user_id,
                int privilege, int enable, int timeout) {
  return LIBIPMI_HL_AddUser(session, user_name, password, user_id, low_byte(privilege),
                            low_byte(enable), timeout);
}

// user_id and set_password are already bytes; the five int arguments are narrowed, so 0x104
// becomes 4.
int ZOQ_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password, const char *user_name,
                const char *password, int privilege, int privilege2, int enable, int set_name,
                int new_user, int timeout) {
  return LIBIPMI_HL_ModUser(session, user_id, set_password, user_name, password,
                            low_byte(privilege), low_byte(privilege2), low_byte(enable),
                            low_byte(set_name), low_byte(new_user), timeout);
}

int ZOQ_DelUser(IPMISession *session, uint8_t user_id, int timeout) {
  return LIBIPMI_HL_DelUser(session, user_id, timeout);
}
