/*
 * power_mgt_capabilities (main store): what each power management service
 * supports, keyed by InstanceID.  The three lists are comma-separated
 * decimal values.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_POWER_MGT_CAPABILITIES_H
#define SMASHSTORE_POWER_MGT_CAPABILITIES_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct power_mgt_capabilities {
  char instance_id[256];                     /*   0 */
  char element_name[256];                    /* 256 */
  char power_change_capabilities[64];        /* 512 */
  char power_states_supported[64];           /* 576 */
  char requested_power_states_supported[64]; /* 640 */
} power_mgt_capabilities;                    /* 704 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_power_mgt_capabilities(DBHandle handle, int *count,
                                                 power_mgt_capabilities **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_power_mgt_capabilities(DBHandle handle, const char *instance_id,
                                             power_mgt_capabilities **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_POWER_MGT_CAPABILITIES_H */
