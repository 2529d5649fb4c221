// Hook entry points: sessions, host power and identity, users, the SEL and
// sensors.  Each does what its base hook does.

#include "hookgate.h"

// Forwards session, power, identity, user, event log and sensor calls to the matching ZOQ_
// functions and hands back their int results. A caller opens a session first, passes the same
// IPMISession to the later calls and closes it at the end; the gate itself does not track whether
// it is open. This call has many neighbouring integer parameters, so a slip in their order would
// compile silently.
int CIM_Create_IPMI20_Session(IPMISession *session, const char *host, uint16_t port,
                              const char *user_name, const char *password, uint8_t number_c,
                              int reserved7, int reserved8, uint8_t *privilege, uint8_t number_e,
                              uint8_t number_a, uint8_t number_b, int reserved13, int reserved14,
                              int timeout) {
  return ZOQ_Create_IPMI20_Session(session, host, port, user_name, password, number_c, reserved7,
                                   reserved8, privilege, number_e, number_a, number_b, reserved13,
                                   reserved14, timeout);
}
int CIM_Close_Session(IPMISession *session) { return ZOQ_Close_Session(session); }
int CIM_PowerUp(IPMISession *session, int timeout) { return ZOQ_PowerUp(session, timeout); }
int CIM_SoftOff(IPMISession *session, int timeout) { return ZOQ_SoftOff(session, timeout); }
int CIM_PowerOff(IPMISession *session, int timeout) { return ZOQ_PowerOff(session, timeout); }
int CIM_PowerCycle(IPMISession *session, int timeout) { return ZOQ_PowerCycle(session, timeout); }
int CIM_HardReset(IPMISession *session, int timeout) { return ZOQ_HardReset(session, timeout); }
int CIM_DiagnosticInt(IPMISession *session, int timeout) {
  return ZOQ_DiagnosticInt(session, timeout);
}
// Delivers the identity as text, whereas CIM_IPMI_GetDeviceID fills a structure through a
// different BMC command. On the simulated server the text shows the ID in hexadecimal as 20 and
// the structure holds 32, the same number.
int CIM_GetDeviceID(IPMISession *session, char *text, int timeout) {
  return ZOQ_GetDeviceID(session, text, timeout);
}
int CIM_IPMI_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout) {
  return ZOQ_IPMI_GetDeviceID(session, response, timeout);
}
// timeout comes before the output here, the reverse of the neighbouring calls. Callers that cast a
// table slot have to keep this order.
int CIM_GetChassisStatus(IPMISession *session, int timeout, ChassisStatus_T *status) {
  return ZOQ_GetChassisStatus(session, timeout, status);
}
int CIM_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags, int timeout) {
  return ZOQ_GetSystemBootOptions_BootFlags(session, flags, timeout);
}
int CIM_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags, int timeout) {
  return ZOQ_SetSystemBootOptions_BootFlags(session, flags, timeout);
}
int CIM_GetMaxNumUsers(IPMISession *session, uint8_t *max_users, int timeout) {
  return ZOQ_GetMaxNumUsers(session, max_users, timeout);
}
int CIM_GetUser(IPMISession *session, GetUserNameReq_T *request, GetUserNameRes_T *response,
                int timeout) {
  return ZOQ_GetUser(session, request, response, timeout);
}
int CIM_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                      GetUserAccessRes_T *response, int timeout) {
  return ZOQ_GetUserAccess(session, request, response, timeout);
}
// Creates or changes a user depending on the flags. The five integers after password share one
// type, so their order has to be checked by eye against the base hook.
int CIM_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password, const char *user_name,
                const char *password, int privilege, int privilege2, int enable, int set_name,
                int new_user, int timeout) {
  return ZOQ_ModUser(session, user_id, set_password, user_name, password, privilege, privilege2,
                     enable, set_name, new_user, timeout);
}
int CIM_DelUser(IPMISession *session, uint8_t user_id, int timeout) {
  return ZOQ_DelUser(session, user_id, timeout);
}
int CIM_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout) {
  return ZOQ_GetNumOfSELEntries(session, count, timeout);
}
int CIM_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max_entries, int timeout) {
  return ZOQ_GetMaxPossibleSELEntries(session, max_entries, timeout);
}
int CIM_GetSELPolicy(IPMISession *session, uint8_t *policy, int timeout) {
  return ZOQ_GetSELPolicy(session, policy, timeout);
}
int CIM_ClearSEL(IPMISession *session, int timeout) { return ZOQ_ClearSEL(session, timeout); }
int CIM_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                         GetSensorReadingRes_T *response, int timeout) {
  return ZOQ_GetSensorReading(session, request, response, timeout);
}
// Accepts any arguments but passes none on: without a named parameter before the ellipsis there is
// nothing to start reading them from. The base hook is therefore called with an empty list.
int CIM_FailOver_RedundancySet(...) { return ZOQ_FailOver_RedundancySet(); }
