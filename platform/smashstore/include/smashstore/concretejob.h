/*
 * concretejob (temporary store): the jobs under which state-changing methods
 * run.  The store names each job: db_set_concretejob takes the job's name in
 * instance_id and answers the InstanceID it stored the job under,
 * "<name>:<number>", with a number never used before in this store, so that
 * a new job never inherits the error record of a deleted one.
 */
#ifndef SMASHSTORE_CONCRETEJOB_H
#define SMASHSTORE_CONCRETEJOB_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct concretejob {
  char instance_id[64];         /*   0: the job name on creation; the InstanceID when read */
  char class_name[64];          /*  64: "ConcreteJob" */
  int32_t job_state;            /* 128: 4 running, 7 completed, 10 exception */
  char job_status[64];          /* 132: "Running", "Completed", "Exception" */
  int32_t delete_on_completion; /* 196 */
  char time_before_removal[64]; /* 200: minutes, decimal */
  char operational_status[256]; /* 264: comma list of decimal values */
  int32_t percent_complete;     /* 520 */
  uint8_t reserved[4];          /* 524: not stored, always zero */
} concretejob;                  /* 528 bytes */

/* Every job in creation order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none).  Rows come before count. */
BMC_EXPORT int db_get_all_concretejob(DBHandle handle, concretejob **rows,
                                      int *count) SMASHSTORE_NOEXCEPT;

/* The job of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_concretejob(DBHandle handle, const char *instance_id,
                                  concretejob **row) SMASHSTORE_NOEXCEPT;

/* Stores a new job and writes its InstanceID (at most 63 characters and a
   NUL) into instance_id, a buffer of at least 64 bytes. */
BMC_EXPORT int db_set_concretejob(DBHandle handle, const concretejob *job,
                                  char *instance_id) SMASHSTORE_NOEXCEPT;

/* Changes the status, OperationalStatus, PercentComplete and state of a job;
   non-zero when no job has that InstanceID. */
BMC_EXPORT int db_modify_concretejob(DBHandle handle, const char *instance_id,
                                     const char *job_status, const char *operational_status,
                                     int percent_complete, int job_state) SMASHSTORE_NOEXCEPT;

/* Deletes the job; non-zero when no job has that InstanceID. */
BMC_EXPORT int db_delete_concretejob(DBHandle handle, const char *instance_id) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_CONCRETEJOB_H */
