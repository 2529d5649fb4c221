/*
 * boot_service (main store): the boot services, one per managed system,
 * told apart by system_creation_class_name ("CIM_HostComputerSystem" or
 * "CIM_SPComputerSystem").  system_name is kept for the record's layout;
 * readers take the system's name from the device records instead.  Texts
 * are NUL-terminated.
 */
#ifndef SMASHSTORE_BOOT_SERVICE_H
#define SMASHSTORE_BOOT_SERVICE_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct boot_service {
  char system_creation_class_name[256]; /*    0 */
  char creation_class_name[256];        /*  256 */
  char element_name[256];               /*  512 */
  char system_name[256];                /*  768: not read */
  char name[256];                       /* 1024 */
} boot_service;                         /* 1280 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_boot_service(DBHandle handle, int *count,
                                       boot_service **rows) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_BOOT_SERVICE_H */
