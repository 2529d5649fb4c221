/* Base hooks: the BMC's identity, host power, chassis state, boot flags and
   FRU data.  Each forwards to the libbmccmd function named beside it. */
#ifndef ZOQHOOKS_CHASSIS_H
#define ZOQHOOKS_CHASSIS_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* LIBIPMI_HL_PowerUp, _SoftOff, _PowerOff, _PowerCycle, _HardReset. */
BMC_EXPORT int ZOQ_PowerUp(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_SoftOff(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_PowerOff(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_PowerCycle(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_HardReset(IPMISession *session, int timeout);
/* LIBIPMI_HL_DiagInt. */
BMC_EXPORT int ZOQ_DiagnosticInt(IPMISession *session, int timeout);

/* LIBIPMI_HL_GetDeviceID: the Get Device ID response as text. */
BMC_EXPORT int ZOQ_GetDeviceID(IPMISession *session, char *text, int timeout);
/* IPMICMD_GetDeviceID: the response itself. */
BMC_EXPORT int ZOQ_IPMI_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout);

/* LIBIPMI_HL_GetChassisStatus (time-out before the reply). */
BMC_EXPORT int ZOQ_GetChassisStatus(IPMISession *session, int timeout, ChassisStatus_T *status);

/* LIBIPMI_HL_GetSystemBootOptions_BootFlags and _Set...: five flag bytes. */
BMC_EXPORT int ZOQ_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags,
                                                  int timeout);
BMC_EXPORT int ZOQ_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags,
                                                  int timeout);

/* LIBIPMI_HL_GetFRUData. */
BMC_EXPORT int ZOQ_GetFRUData(IPMISession *session, uint8_t fru_id, uint8_t *data, uint32_t *size,
                              int timeout);

BMC_END_C

#endif /* ZOQHOOKS_CHASSIS_H */
