// Base hooks: identity, host power, chassis state, boot flags and FRU data;
// plain forwards to libbmccmd.

#include "zoqhooks/chassis.h"

// Forwards each chassis request to one libbmccmd call and hands back its result as it is. The
// power hooks take only a session and a time-out, so each action has its own function instead of a
// code to pass. The reading hooks fill buffers that the caller owns.
int ZOQ_PowerUp(IPMISession *session, int timeout) { return LIBIPMI_HL_PowerUp(session, timeout); }
int ZOQ_SoftOff(IPMISession *session, int timeout) { return LIBIPMI_HL_SoftOff(session, timeout); }
int ZOQ_PowerOff(IPMISession *session, int timeout) {
  return LIBIPMI_HL_PowerOff(session, timeout);
}
int ZOQ_PowerCycle(IPMISession *session, int timeout) {
  return LIBIPMI_HL_PowerCycle(session, timeout);
}
int ZOQ_HardReset(IPMISession *session, int timeout) {
  return LIBIPMI_HL_HardReset(session, timeout);
}
int ZOQ_DiagnosticInt(IPMISession *session, int timeout) {
  return LIBIPMI_HL_DiagInt(session, timeout);
}

// Fills a character buffer, unlike ZOQ_IPMI_GetDeviceID, which fills the response structure
// through another library call. No buffer size is passed, so the caller must provide enough room.
int ZOQ_GetDeviceID(IPMISession *session, char *text, int timeout) {
  return LIBIPMI_HL_GetDeviceID(session, text, timeout);
}
int ZOQ_IPMI_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout) {
  return IPMICMD_GetDeviceID(session, response, timeout);
}

// The time-out comes before the output pointer here, the reverse of the other reading hooks in
// this group.
int ZOQ_GetChassisStatus(IPMISession *session, int timeout, ChassisStatus_T *status) {
  return LIBIPMI_HL_GetChassisStatus(session, timeout, status);
}

int ZOQ_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags, int timeout) {
  return LIBIPMI_HL_GetSystemBootOptions_BootFlags(session, flags, timeout);
}
int ZOQ_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags, int timeout) {
  return LIBIPMI_HL_SetSystemBootOptions_BootFlags(session, flags, timeout);
}

// The size travels by pointer next to the data buffer, so the library can change the caller's
// variable.
int ZOQ_GetFRUData(IPMISession *session, uint8_t fru_id, uint8_t *data, uint32_t *size,
                   int timeout) {
  return LIBIPMI_HL_GetFRUData(session, fru_id, data, size, timeout);
}
