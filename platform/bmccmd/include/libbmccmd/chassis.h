/*
 * libbmccmd: the BMC's identity, host power and chassis state, the host's
 * boot flags and the FRU inventory.
 */
#ifndef LIBBMCCMD_CHASSIS_H
#define LIBBMCCMD_CHASSIS_H

#include "libbmccmd/session.h"

/* The IPMI Get Device ID response, completion code first (16 bytes). */
typedef struct LIBIPMI_PACKED GetDevIDRes_T {
  uint8_t CompletionCode;
  uint8_t DeviceID;
  uint8_t DeviceRevision;
  uint8_t FirmwareRevision1; /* major, bit 7: device busy */
  uint8_t FirmwareRevision2; /* minor, BCD */
  uint8_t IPMIVersion;       /* 0x02 for 2.0 */
  uint8_t AdditionalDeviceSupport;
  uint8_t ManufacturerID[3]; /* IANA number, least significant byte first */
  uint8_t ProductID[2];      /* least significant byte first */
  uint8_t AuxFirmwareRevision[4];
} GetDevIDRes_T;
LIBIPMI_LAYOUT(GetDevIDRes_T, 16);
LIBIPMI_FIELD_AT(GetDevIDRes_T, FirmwareRevision1, 3);
LIBIPMI_FIELD_AT(GetDevIDRes_T, ManufacturerID, 7);
LIBIPMI_FIELD_AT(GetDevIDRes_T, ProductID, 10);
LIBIPMI_FIELD_AT(GetDevIDRes_T, AuxFirmwareRevision, 12);

/* Room the text form of the Get Device ID response needs: sixteen
   two-digit hexadecimal values separated by single blanks, and a NUL. */
#define LIBIPMI_DEVICE_ID_TEXT_SIZE 48

/* The data of the IPMI Get Chassis Status response, without completion code
   (the callers read the power state from the first byte). */
typedef struct LIBIPMI_PACKED ChassisStatus_T {
  uint8_t CurrentPowerState; /* bit 0 power on; bits 6..5 restore policy */
  uint8_t LastPowerEvent;    /* bit 4: last power-on by an IPMI command */
  uint8_t MiscChassisState;  /* bit 0 chassis intrusion, bit 2 drive fault, ... */
  uint8_t FrontPanelButtons; /* front panel button capabilities and state */
} ChassisStatus_T;
LIBIPMI_LAYOUT(ChassisStatus_T, 4);

/* The five data bytes of boot-options parameter 5 (boot flags): byte 0 bit 7
   flags valid, bit 6 persistent; byte 1 bits 5..2 the boot device selector. */
#define LIBIPMI_BOOT_FLAGS_SIZE 5

BMC_BEGIN_C

/* The Get Device ID response as text: its sixteen bytes (completion code
   first) as two-digit upper-case hexadecimal values separated by blanks,
   written into text (LIBIPMI_DEVICE_ID_TEXT_SIZE bytes).  (Computer-system
   classes.) */
BMC_EXPORT int LIBIPMI_HL_GetDeviceID(IPMISession *session, char *text, int timeout);

/* The Get Device ID response itself.  (Firmware identity, CLP client.) */
BMC_EXPORT int IPMICMD_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout);

/* Host power control.  Power up and soft off of a host already in that
   state succeed without change; power cycle, hard reset and the diagnostic
   interrupt need the host powered (else completion code 0xD5).  (Power
   management, computer systems.) */
BMC_EXPORT int LIBIPMI_HL_PowerUp(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_PowerOff(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_SoftOff(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_PowerCycle(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_HardReset(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_DiagInt(IPMISession *session, int timeout);

/* Chassis status; note the time-out before the reply, as the callers pass
   it.  (Power supplies.) */
BMC_EXPORT int LIBIPMI_HL_GetChassisStatus(IPMISession *session, int timeout,
                                           ChassisStatus_T *status);

/* The five boot-flag bytes (LIBIPMI_BOOT_FLAGS_SIZE).  (Boot configuration.) */
BMC_EXPORT int LIBIPMI_HL_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags,
                                                         int timeout);
BMC_EXPORT int LIBIPMI_HL_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags,
                                                         int timeout);

/* The FRU inventory area of FRU device fru_id in the IPMI FRU format.
   *size holds the room of data on entry and the inventory's whole size on
   return; at most the room is copied.  An unknown device: 0xCB.  (Our own
   signature: nothing calls it yet.) */
BMC_EXPORT int LIBIPMI_HL_GetFRUData(IPMISession *session, uint8_t fru_id, uint8_t *data,
                                     uint32_t *size, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_CHASSIS_H */
