/*
 * power_mgt_service (main store): the power management services, one per
 * managed system, each named by Name within its system's
 * SystemCreationClassName.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_POWER_MGT_SERVICE_H
#define SMASHSTORE_POWER_MGT_SERVICE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct power_mgt_service {
  char name[256];                       /*   0 */
  char system_creation_class_name[256]; /* 256 */
  char creation_class_name[256];        /* 512 */
  char element_name[256];               /* 768 */
} power_mgt_service;                    /* 1024 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_power_mgt_service(DBHandle handle, int *count,
                                            power_mgt_service **rows) SMASHSTORE_NOEXCEPT;

/* The row of that Name and SystemCreationClassName, allocated as above;
   non-zero when there is none. */
BMC_EXPORT int db_get_power_mgt_service(DBHandle handle, const char *name,
                                        const char *system_creation_class_name,
                                        power_mgt_service **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_POWER_MGT_SERVICE_H */
