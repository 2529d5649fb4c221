/*
 * boot_source_setting (main store): the sources a system can boot from,
 * keyed by InstanceID.  The host's sources name their device in
 * boot_string ("PXE", "Hard-Disk", "CD/DVD", "Floppy/USB", ...); the BMC's
 * are its firmware images, whose structured_boot_string ends in a colon and
 * the image number.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_BOOT_SOURCE_SETTING_H
#define SMASHSTORE_BOOT_SOURCE_SETTING_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct boot_source_setting {
  char instance_id[256];            /*    0 */
  char element_name[256];           /*  256 */
  char boot_string[256];            /*  512 */
  char bios_boot_string[256];       /*  768 */
  char structured_boot_string[256]; /* 1024 */
  int32_t fail_through_supported;   /* 1280 */
} boot_source_setting;              /* 1284 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_boot_source_setting(DBHandle handle, int *count,
                                              boot_source_setting **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, allocated as above; non-zero when absent. */
BMC_EXPORT int db_get_boot_source_setting(DBHandle handle, const char *instance_id,
                                          boot_source_setting **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_BOOT_SOURCE_SETTING_H */
