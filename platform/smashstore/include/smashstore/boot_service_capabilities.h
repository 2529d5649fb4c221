/*
 * boot_service_capabilities (main store): what each boot service can do,
 * keyed by InstanceID.  element_name_edit_supported is 0 or 1;
 * boot_config_capabilities is one value of the DMTF value map.  Texts are
 * NUL-terminated.
 */
#ifndef SMASHSTORE_BOOT_SERVICE_CAPABILITIES_H
#define SMASHSTORE_BOOT_SERVICE_CAPABILITIES_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct boot_service_capabilities {
  char instance_id[256];               /*   0 */
  char element_name[256];              /* 256 */
  int32_t element_name_edit_supported; /* 512 */
  int32_t boot_config_capabilities;    /* 516 */
} boot_service_capabilities;           /* 520 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_boot_service_capabilities(
    DBHandle handle, int *count, boot_service_capabilities **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_boot_service_cap(DBHandle handle, const char *instance_id,
                                       boot_service_capabilities **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_BOOT_SERVICE_CAPABILITIES_H */
