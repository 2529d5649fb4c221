// Base hooks: the System Event Log and the SDR repository; plain forwards
// to libbmccmd.

#include "zoqhooks/sel_sdr.h"

// Reads and clears the event log and reads the SDR repository, each hook making one library call
// and returning its result. Counts are 16-bit, matching IPMI's 16-bit record ids. Single entries
// go through request and response structures, while the bulk read fills an array.
int ZOQ_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout) {
  return LIBIPMI_HL_GetNumOfSELEntries(session, count, timeout);
}
int ZOQ_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max_entries, int timeout) {
  return LIBIPMI_HL_GetMaxPossibleSELEntries(session, max_entries, timeout);
}
int ZOQ_GetSELPolicy(IPMISession *session, uint8_t *policy, int timeout) {
  return LIBIPMI_HL_ZOQGetSELPolicy(session, policy, timeout);
}
int ZOQ_ClearSEL(IPMISession *session, int timeout) { return IPMICMD_ClearSEL(session, timeout); }
int ZOQ_GetSELInfo(IPMISession *session, SELInfo_T *info, int timeout) {
  return IPMICMD_GetSELInfo(session, info, timeout);
}
int ZOQ_GetSELEntry(IPMISession *session, GetSELEntryReq_T *request, GetSELEntryRes_T *response,
                    int timeout) {
  return IPMICMD_GetSELEntry(session, request, response, timeout);
}
// The library function really is spelled "Entires"; correcting the spelling here would break the
// build. The array must have room for the entries the library returns, which may be many.
int ZOQ_GetAllSELEntries(IPMISession *session, SELEventRecord_T *entries, uint16_t *count,
                         int timeout) {
  return LIBIPMI_HL_ZOQGetSELEntires(session, entries, count, timeout);
}

// Fetches one record per call. To walk the repository, the caller passes the returned next id as
// the following record_id; in IPMI, 0xFFFF marks the end.
int ZOQ_GetCompleteSDR(IPMISession *session, uint16_t record_id, uint16_t *next_record_id,
                       uint8_t *record, uint32_t *size, int timeout) {
  return LIBIPMI_HL_GetCompleteSDR(session, record_id, next_record_id, record, size, timeout);
}
int ZOQ_GetSDRRepositoryInfo(IPMISession *session, SDRRepositoryInfo_T *info, int timeout) {
  return IPMICMD_GetSDRRepositoryInfo(session, info, timeout);
}
int ZOQ_GetSDRRepositoryAllocInfo(IPMISession *session, SDRRepositoryAllocInfo_T *info,
                                  int timeout) {
  return IPMICMD_GetSDRRepositoryAllocInfo(session, info, timeout);
}
