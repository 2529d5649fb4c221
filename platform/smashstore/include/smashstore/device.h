/*
 * device (main store): the two managed systems, one row per type: 1 the BMC,
 * 2 the host.  The identifier text names the system in every class scoped to
 * it; the last requested state is what RequestStateChange asked for.
 */
#ifndef SMASHSTORE_DEVICE_H
#define SMASHSTORE_DEVICE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct device {
  char name[256];          /*   0: what the system is; not read by the providers */
  char identifier[256];    /* 256 */
  int32_t type;            /* 512: 1 the BMC, 2 the host; one row per type */
  int32_t requested_state; /* 516 */
  int32_t tag_first;       /* 520: the two numbers of the host's "CIM:Tag" */
  int32_t tag_second;      /* 524 */
} device;                  /* 528 bytes */

/* The record of the given type, in one allocation the caller frees with
   free(); non-zero when there is none. */
BMC_EXPORT int db_get_device_bytype(DBHandle handle, int type, device **row) SMASHSTORE_NOEXCEPT;

/* Stores the record whole, replacing the record of the same type. */
BMC_EXPORT int db_set_device(DBHandle handle, const device *row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_DEVICE_H */
