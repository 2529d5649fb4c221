/*
 * regprofile (main store): the management profiles the BMC implements,
 * keyed by InstanceID.  AdvertiseTypes is a comma-separated list of decimal
 * values, AdvertiseTypeDescriptions a comma-separated list of texts.  Texts
 * are NUL-terminated.
 */
#ifndef SMASHSTORE_REGPROFILE_H
#define SMASHSTORE_REGPROFILE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct regprofile {
  char instance_id[256];                   /*    0 */
  int32_t registered_organization;         /*  256: DMTF value map, 2 is DMTF */
  char registered_name[256];               /*  260 */
  char registered_version[256];            /*  516 */
  char advertise_types[256];               /*  772 */
  char other_registered_organization[256]; /* 1028 */
  char advertise_type_descriptions[256];   /* 1284 */
} regprofile;                              /* 1540 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_regprofile(DBHandle handle, int *count,
                                     regprofile **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_regprofile(DBHandle handle, const char *instance_id,
                                 regprofile **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_REGPROFILE_H */
