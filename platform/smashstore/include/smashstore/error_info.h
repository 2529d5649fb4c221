/*
 * error_info: the error of a failed job, keyed by ErrorSource, the job's
 * InstanceID; at most one error per job.  The temporary store keeps the
 * errors of the providers' own jobs, the SMASH store those of the CLP
 * daemon's jobs (clp_error_info), both in this layout.
 */
#ifndef SMASHSTORE_ERROR_INFO_H
#define SMASHSTORE_ERROR_INFO_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct error_info {
  int32_t error_type;          /*   0 */
  int32_t perceived_severity;  /*   4 */
  int32_t probable_cause;      /*   8 */
  char error_source[256];      /*  12 */
  int32_t error_source_format; /* 268 */
  int32_t cim_status_code;     /* 272 */
} error_info;                  /* 276 bytes */

/* Temporary store.  Every error, in one allocation the caller frees with
   free() (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_error_info(DBHandle handle, int *count,
                                     error_info **rows) SMASHSTORE_NOEXCEPT;

/* Temporary store.  The error whose ErrorSource is error_source, allocated
   as above; non-zero when absent. */
BMC_EXPORT int db_get_error_info(DBHandle handle, const char *error_source,
                                 error_info **row) SMASHSTORE_NOEXCEPT;

/* Temporary store.  Stores the error, replacing one with the same
   ErrorSource. */
BMC_EXPORT int db_set_error_info(DBHandle handle, const error_info *row) SMASHSTORE_NOEXCEPT;

/* Temporary store.  Deletes the error whose ErrorSource is error_source
   (the error of a job that leaves the store); non-zero when there is none. */
BMC_EXPORT int db_delete_error_info(DBHandle handle, const char *error_source) SMASHSTORE_NOEXCEPT;

/* SMASH store.  The CLP daemon's error for the job of that InstanceID,
   allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_clp_error_info(DBHandle handle, const char *instance_id,
                                     error_info **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_ERROR_INFO_H */
