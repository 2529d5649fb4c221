/*
 * libbmccmd: the System Event Log (SEL), its policy, and the Sensor Data
 * Record (SDR) repository.
 */
#ifndef LIBBMCCMD_SEL_SDR_H
#define LIBBMCCMD_SEL_SDR_H

#include "libbmccmd/session.h"

/* One SEL entry as the IPMI standard stores it (16 bytes). */
typedef struct LIBIPMI_PACKED SELEventRecord_T {
  uint16_t RecordID;
  uint8_t RecordType; /* 0x02 system event */
  uint32_t TimeStamp; /* seconds since 1970 */
  uint16_t GeneratorID;
  uint8_t EvMRev; /* 0x04 */
  uint8_t SensorType;
  uint8_t SensorNum;
  uint8_t EventDirType; /* bit 7 deassertion, bits 6..0 event/reading type */
  uint8_t EventData1;
  uint8_t EventData2;
  uint8_t EventData3;
} SELEventRecord_T;
LIBIPMI_LAYOUT(SELEventRecord_T, 16);
LIBIPMI_FIELD_AT(SELEventRecord_T, TimeStamp, 3);
LIBIPMI_FIELD_AT(SELEventRecord_T, SensorNum, 11);

/* The IPMI Get SEL Info response. */
typedef struct LIBIPMI_PACKED SELInfo_T {
  uint8_t CompletionCode;
  uint8_t Version; /* 0x51 */
  uint16_t Entries;
  uint16_t FreeSpace;      /* bytes */
  uint32_t AddTimeStamp;   /* last addition */
  uint32_t EraseTimeStamp; /* last clear */
  uint8_t OperationSupport;
} SELInfo_T;
LIBIPMI_LAYOUT(SELInfo_T, 15);

typedef struct LIBIPMI_PACKED GetSELEntryReq_T {
  uint16_t ReservationID; /* not checked */
  uint16_t RecordID;      /* 0x0000 first entry, 0xFFFF last entry */
  uint8_t Offset;
  uint8_t Size; /* 0xFF: the whole entry */
} GetSELEntryReq_T;
LIBIPMI_LAYOUT(GetSELEntryReq_T, 6);

/* Response: the requested bytes of the entry stand at the start of Data. */
typedef struct LIBIPMI_PACKED GetSELEntryRes_T {
  uint8_t CompletionCode;
  uint16_t NextRecordID; /* 0xFFFF after the last entry */
  uint8_t Data[16];
} GetSELEntryRes_T;
LIBIPMI_LAYOUT(GetSELEntryRes_T, 19);

/* SEL policy values. */
#define LIBIPMI_SEL_POLICY_LINEAR 0   /* stops logging when full */
#define LIBIPMI_SEL_POLICY_CIRCULAR 1 /* overwrites the oldest entries */

/* The largest SDR the repository holds (a full sensor record with a
   16-character name). */
#define LIBIPMI_MAX_SDR_SIZE 64

typedef struct LIBIPMI_PACKED SDRRepositoryInfo_T {
  uint8_t CompletionCode;
  uint8_t Version; /* 0x51 */
  uint16_t RecordCount;
  uint16_t FreeSpace; /* bytes */
  uint32_t AddTimeStamp;
  uint32_t EraseTimeStamp;
  uint8_t OperationSupport;
} SDRRepositoryInfo_T;
LIBIPMI_LAYOUT(SDRRepositoryInfo_T, 15);

typedef struct LIBIPMI_PACKED SDRRepositoryAllocInfo_T {
  uint8_t CompletionCode;
  uint16_t NumAllocUnits;
  uint16_t AllocUnitSize; /* bytes */
  uint16_t NumFreeAllocUnits;
  uint16_t LargestFreeBlock; /* allocation units */
  uint8_t MaxRecordSize;     /* allocation units */
} SDRRepositoryAllocInfo_T;
LIBIPMI_LAYOUT(SDRRepositoryAllocInfo_T, 10);

typedef struct LIBIPMI_PACKED ReserveSDRRepositoryRes_T {
  uint8_t CompletionCode;
  uint16_t ReservationID;
} ReserveSDRRepositoryRes_T;
LIBIPMI_LAYOUT(ReserveSDRRepositoryRes_T, 3);

typedef struct LIBIPMI_PACKED GetSDRReq_T {
  uint16_t ReservationID; /* must be the current one when Offset is not 0 */
  uint16_t RecordID;      /* 0x0000 first record */
  uint8_t Offset;
  uint8_t Size; /* 0xFF: the rest of the record */
} GetSDRReq_T;
LIBIPMI_LAYOUT(GetSDRReq_T, 6);

typedef struct LIBIPMI_PACKED GetSDRRes_T {
  uint8_t CompletionCode;
  uint16_t NextRecordID; /* 0xFFFF after the last record */
  uint8_t Data[LIBIPMI_MAX_SDR_SIZE];
} GetSDRRes_T;
LIBIPMI_LAYOUT(GetSDRRes_T, 3 + LIBIPMI_MAX_SDR_SIZE);

BMC_BEGIN_C

/* Entries in the SEL and the most it can hold.  (Record log.) */
BMC_EXPORT int LIBIPMI_HL_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max_entries,
                                                   int timeout);

/* LIBIPMI_SEL_POLICY_LINEAR or _CIRCULAR.  (Record log.) */
BMC_EXPORT int LIBIPMI_HL_ZOQGetSELPolicy(IPMISession *session, uint8_t *policy, int timeout);

/* Empties the SEL and stamps the erase time.  (Record log.) */
BMC_EXPORT int IPMICMD_ClearSEL(IPMISession *session, int timeout);

/* Adds an event to the SEL, as a sensor or the host's software reports one:
   the BMC gives it the next record ID (into *record_id) and stamps system
   events and time-stamped OEM records with its current time.  A full SEL
   overwrites its oldest entry under the circular policy; under the linear
   one the entry is refused with 0xC4 (out of space).  (Our own signature.) */
BMC_EXPORT int IPMICMD_AddSELEntry(IPMISession *session, const SELEventRecord_T *entry,
                                   uint16_t *record_id, int timeout);

/* SEL information.  (Our own signature: nothing calls it yet.) */
BMC_EXPORT int IPMICMD_GetSELInfo(IPMISession *session, SELInfo_T *info, int timeout);

/* One SEL entry, or the part Offset/Size names.  An unknown record id:
   0xCB; a part beyond the entry: 0xC9.  (Our own signature.) */
BMC_EXPORT int IPMICMD_GetSELEntry(IPMISession *session, GetSELEntryReq_T *request,
                                   GetSELEntryRes_T *response, int timeout);

/* All SEL entries, oldest first: *count holds the room of entries (in
   records) on entry and the number written on return.  (Our own signature.) */
BMC_EXPORT int LIBIPMI_HL_ZOQGetSELEntires(IPMISession *session, SELEventRecord_T *entries,
                                           uint16_t *count, int timeout);

/* SDR repository information and allocation.  (Our own signatures.) */
BMC_EXPORT int IPMICMD_GetSDRRepositoryInfo(IPMISession *session, SDRRepositoryInfo_T *info,
                                            int timeout);
BMC_EXPORT int IPMICMD_GetSDRRepositoryAllocInfo(IPMISession *session,
                                                 SDRRepositoryAllocInfo_T *info, int timeout);

/* A reservation for partial SDR reads; each new one cancels the last.
   (Our own signature.) */
BMC_EXPORT int IPMICMD_ReserveSDRRepository(IPMISession *session,
                                            ReserveSDRRepositoryRes_T *response, int timeout);

/* Part of one SDR.  Unknown record: 0xCB; a partial read with a cancelled
   reservation: 0xC5; a part beyond the record: 0xC9.  (Our own signature.) */
BMC_EXPORT int IPMICMD_GetSDR(IPMISession *session, GetSDRReq_T *request, GetSDRRes_T *response,
                              int timeout);

/* One whole SDR: record_id 0 is the first; *size holds the room of record on
   entry and the record's length on return (room too small: 0xCA, nothing
   copied); *next_record_id is 0xFFFF after the last.  (Our own signature.) */
BMC_EXPORT int LIBIPMI_HL_GetCompleteSDR(IPMISession *session, uint16_t record_id,
                                         uint16_t *next_record_id, uint8_t *record, uint32_t *size,
                                         int timeout);

BMC_END_C

#endif /* LIBBMCCMD_SEL_SDR_H */
