/*
 * boot_config_setting (main store): the boot configurations, one of the host
 * ("HostBootConfigSetting") and one of the BMC ("SPBootConfigSetting"),
 * keyed by InstanceID.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_BOOT_CONFIG_SETTING_H
#define SMASHSTORE_BOOT_CONFIG_SETTING_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct boot_config_setting {
  char instance_id[256];  /*   0 */
  char element_name[256]; /* 256 */
} boot_config_setting;    /* 512 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_boot_config_setting(DBHandle handle, int *count,
                                              boot_config_setting **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_boot_config_setting(DBHandle handle, const char *instance_id,
                                          boot_config_setting **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_BOOT_CONFIG_SETTING_H */
