/*
 * The BMC firmware's identity for callers outside the providers: the Get
 * Device ID answer as a firmware information record, and as a one-entry
 * firmware list.
 */
#ifndef FIRMWAREINFO_H
#define FIRMWAREINFO_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Filled at the offsets below; every other byte keeps what the caller had. */
typedef struct FirmwareInformationRecord {
  char unused_0[64];
  char Identity[64]; /*  64: "IPMI:%d" of the device ID */
  char Revision[64]; /* 128: "%d" of the device revision */
  char Version[64];  /* 192: "%d.%d.%d" major, minor, auxiliary */
  char unused_256[64];
  int32_t MajorVersion;   /* 320 */
  int32_t MinorVersion;   /* 324 */
  int32_t RevisionNumber; /* 328: the major revision again */
  int32_t BuildNumber;    /* 332: always 10 */
  char unused_336[60];
  int32_t IsActive;        /* 396: always 1 */
  int32_t IsDefault;       /* 400: always 0 */
  uint16_t Classification; /* 404: always 0 */
  uint16_t unused_406;
} FirmwareInformationRecord;

typedef struct FirmwareInfo {
  char **list;
  int32_t count;
} FirmwareInfo;

/* 0 with the record filled from the BMC's Get Device ID, or 1. */
BMC_EXPORT int CPL_GetFirmwareInformation(FirmwareInformationRecord *record);
/* 0 with one text "IPMI:%d" of the device ID, or 1.  Free with
   CPL_free_FirmwareInfo. */
BMC_EXPORT int CPL_GetFirmwareList(FirmwareInfo *info);
BMC_EXPORT void CPL_free_FirmwareInfo(FirmwareInfo *info);
/* Always 0. */
BMC_EXPORT int CPL_IsOperationSupported(void);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>

#include "libbmccmd/chassis.h"

namespace cw {

// The firmware revision a Get Device ID answer carries: the major revision
// (byte 3 without its bit 7, "device busy") and the minor revision (byte 4),
// which holds two BCD digits, so that 0x14 is 14 and firmware 2.14 prints
// as 2.14, not 2.20.  A byte whose digits are not both decimal is taken as
// it stands.  Every firmware version the providers publish or print is read
// here, so that all of them agree.
struct FirmwareRevision {
  int major;
  int minor;
};

constexpr FirmwareRevision firmware_revision(const GetDevIDRes_T &answer) {
  const int hi = answer.FirmwareRevision2 >> 4, lo = answer.FirmwareRevision2 & 0x0F;
  const bool bcd = hi <= 9 && lo <= 9;
  return {answer.FirmwareRevision1 & 0x7F, bcd ? hi * 10 + lo : answer.FirmwareRevision2};
}

}  // namespace cw

static_assert(offsetof(FirmwareInformationRecord, Identity) == 64);
static_assert(offsetof(FirmwareInformationRecord, Revision) == 128);
static_assert(offsetof(FirmwareInformationRecord, Version) == 192);
static_assert(offsetof(FirmwareInformationRecord, MajorVersion) == 320);
static_assert(offsetof(FirmwareInformationRecord, BuildNumber) == 332);
static_assert(offsetof(FirmwareInformationRecord, IsActive) == 396);
static_assert(offsetof(FirmwareInformationRecord, IsDefault) == 400);
static_assert(offsetof(FirmwareInformationRecord, Classification) == 404);
#endif

#endif /* FIRMWAREINFO_H */
