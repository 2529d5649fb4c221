/*
 * elec (main store): the enabled-logical-element capabilities, one row per
 * kind of managed element, keyed by InstanceID: the states a client may
 * request (comma-separated decimal values) and whether the element's
 * ElementName may be edited.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_ELEC_H
#define SMASHSTORE_ELEC_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct elec {
  char instance_id[256];                /*   0 */
  char requested_states_supported[256]; /* 256 */
  int32_t element_name_edit_supported;  /* 512: 0 or 1 */
  char element_name[256];               /* 516 */
  int32_t max_element_name_len;         /* 772 */
} elec;                                 /* 776 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_elec(DBHandle handle, int *count, elec **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero (1) when absent. */
BMC_EXPORT int db_get_elec(DBHandle handle, const char *instance_id,
                           elec **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_ELEC_H */
