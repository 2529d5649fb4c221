/*
 * boot_order (main store): the boot order last requested, one row per boot
 * source (by its InstanceID) with its place, counted from 1.  A source has
 * one place: storing a row for a source already listed moves it.  Texts
 * are NUL-terminated.
 */
#ifndef SMASHSTORE_BOOT_ORDER_H
#define SMASHSTORE_BOOT_ORDER_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct boot_order {
  char instance_id[256]; /*   0: a BootSourceSetting's InstanceID */
  int32_t position;      /* 256: its place, from 1 */
} boot_order;            /* 260 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_boot_order(DBHandle handle, int *count,
                                     boot_order **rows) SMASHSTORE_NOEXCEPT;

/* Empties the table (an empty table stays empty and answers 0). */
BMC_EXPORT int db_delete_boot_order(DBHandle handle) SMASHSTORE_NOEXCEPT;

/* Adds a row, or moves the source when it is listed already. */
BMC_EXPORT int db_set_boot_order(DBHandle handle, const boot_order *row) SMASHSTORE_NOEXCEPT;

/* Replaces the whole table with count rows, in one transaction: another
   reader sees the old order or the new one, never a part, and a failure
   leaves the old order in place. */
BMC_EXPORT int db_replace_boot_order(DBHandle handle, const boot_order *rows,
                                     int count) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_BOOT_ORDER_H */
