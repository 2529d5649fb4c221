/*
 * The class records of the SEL record log (CIM_LogEntry, CIM_RecordLog,
 * CIM_RecordLogCapabilities), the record-format table and the helpers
 * whose signatures differ from the common family.
 *
 * The SEL's time stamps are the host's local wall-clock time (the BMC's SEL
 * clock is set by the host): a stamp is published as that date and time
 * with the UTC offset the local zone has at it.
 */
#ifndef HARDWARE_LOGRECORDS_H
#define HARDWARE_LOGRECORDS_H

#include <stdint.h>

#include "Utility.h"
#include "smashstore.h"

BMC_BEGIN_C

/* One SEL entry: the store's record and what the class adds to it. */
typedef struct LogEntryRecord {
  char InstanceID[16]; /* the record ID in decimal */
  sel_record Row;
  char LogInstanceID[256]; /* the InstanceID of the log, empty when it has none */
  uint8_t Abridged;        /* RecordFormat and RecordData left out */
} LogEntryRecord;

/* The texts of one entry as PH_Fill_LogEntry hands them out: eight
   pointer-sized fields; each text is the caller's to free. */
typedef struct LogEntryTexts {
  void *Unused;
  char *LogInstanceID;
  char *LogName;
  char *InstanceID;
  int32_t TimeStamp;
  const char *RecordFormat; /* into RecordFormat[] */
  char *RecordData;         /* NULL unless a system event */
  char *ElementName;
} LogEntryTexts;

typedef struct RecordLogRecord {
  char InstanceID[256];
  uint64_t MaxNumberOfRecords;
  uint64_t CurrentNumberOfRecords;
  uint16_t HealthState;
  uint16_t RequestedState;
  uint16_t EnabledState;
  uint16_t LogState;
  int32_t OperationalStatus[16];
  uint16_t OverwritePolicy;
  char ElementName[256];
} RecordLogRecord;

typedef struct RecordLogCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  int32_t RequestedStatesSupported[8];
  int32_t SupportedRecordTypes[8];
} RecordLogCapabilitiesRecord;

/* The RecordFormat texts of system events, time-stamped OEM records and
   other OEM records. */
BMC_EXPORT extern const char RecordFormat[3][1024];
/* The number of SEL records the last enumeration of CIM_LogEntry read. */
BMC_EXPORT extern int32_t SELCount;

/* A SEL time stamp (the host's wall-clock seconds) as a CIM date-time text,
   "yyyymmddhhmmss.000000+ooo" (26 bytes with the NUL); 0, or -1 when out is
   NULL. */
BMC_EXPORT int PH_ConvertUnixTimetoDMTFDateTimeFormat(long seconds, char *out);
BMC_EXPORT void PH_Fill_LogEntry(LogEntryTexts *out, const sel_record *row);

/* Clears the SEL under a job (ReturnValue and "Job" as the job service
   gives them); 0 when the SEL was cleared, else -1.  *status gets the
   method's status. */
BMC_EXPORT int PH_ClearLog(const CMPIBroker *broker, const CMPIResult *result,
                           const CMPIObjectPath *path, const void *unused, CMPIArgs *out,
                           CMPIStatus *status);
/* Fills a log record whose InstanceID is written, from the BMC's SEL. */
BMC_EXPORT void PH_Fill_RecordLog(RecordLogRecord *record);
BMC_EXPORT void PH_Fill_RecordLogCapabilities(RecordLogCapabilitiesRecord *record);

BMC_END_C

#ifdef __cplusplus
#include <string>

static_assert(sizeof(LogEntryTexts) == 8 * sizeof(void *));

namespace hw {
// The InstanceID of the BMC's SEL log, "IPMI:<BMC system name> SEL Log";
// "" when the BMC's name cannot be read.
std::string sel_log_id();
}  // namespace hw
#endif

#endif /* HARDWARE_LOGRECORDS_H */
