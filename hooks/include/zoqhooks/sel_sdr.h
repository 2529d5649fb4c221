/* Base hooks: the System Event Log and the SDR repository.  Each forwards
   to the libbmccmd function named beside it. */
#ifndef ZOQHOOKS_SEL_SDR_H
#define ZOQHOOKS_SEL_SDR_H

#include "libbmccmd.h"

/* Reads the event log and the sensor data records over an IPMI session, and can clear the log. Log
   entries come one at a time through a request and response pair, or all together with a count.
   Sensor records are fetched by record id, and each call also returns the next id, so a caller can
   walk the repository. */
BMC_BEGIN_C

/* LIBIPMI_HL_GetNumOfSELEntries, _GetMaxPossibleSELEntries. */
BMC_EXPORT int ZOQ_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout);
BMC_EXPORT int ZOQ_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max_entries,
                                            int timeout);
/* LIBIPMI_HL_ZOQGetSELPolicy. */
BMC_EXPORT int ZOQ_GetSELPolicy(IPMISession *session, uint8_t *policy, int timeout);
/* IPMICMD_ClearSEL, IPMICMD_GetSELInfo, IPMICMD_GetSELEntry. */
BMC_EXPORT int ZOQ_ClearSEL(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_GetSELInfo(IPMISession *session, SELInfo_T *info, int timeout);
/* The request is not const, so do not rely on it being unchanged after the call. */
BMC_EXPORT int ZOQ_GetSELEntry(IPMISession *session, GetSELEntryReq_T *request,
                               GetSELEntryRes_T *response, int timeout);
/* LIBIPMI_HL_ZOQGetSELEntires. */
BMC_EXPORT int ZOQ_GetAllSELEntries(IPMISession *session, SELEventRecord_T *entries,
                                    uint16_t *count, int timeout);

/* LIBIPMI_HL_GetCompleteSDR. */
BMC_EXPORT int ZOQ_GetCompleteSDR(IPMISession *session, uint16_t record_id,
                                  uint16_t *next_record_id, uint8_t *record, uint32_t *size,
                                  int timeout);
/* IPMICMD_GetSDRRepositoryInfo, IPMICMD_GetSDRRepositoryAllocInfo. */
BMC_EXPORT int ZOQ_GetSDRRepositoryInfo(IPMISession *session, SDRRepositoryInfo_T *info,
                                        int timeout);
/* Fills a different structure from the call above, so a caller needing both kinds of information
   makes two calls. */
BMC_EXPORT int ZOQ_GetSDRRepositoryAllocInfo(IPMISession *session, SDRRepositoryAllocInfo_T *info,
                                             int timeout);

BMC_END_C

#endif /* ZOQHOOKS_SEL_SDR_H */
