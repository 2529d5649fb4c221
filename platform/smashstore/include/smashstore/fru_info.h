/*
 * fru_info (main store): the product area of the managed server's FRU
 * inventory, one row per FRU device.  The host computer system reads the
 * model and serial number of the first row.  Texts are NUL-terminated.
 */
#ifndef SMASHSTORE_FRU_INFO_H
#define SMASHSTORE_FRU_INFO_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct fru_info {
  int32_t fru_id;          /*    0: the FRU device */
  uint8_t reserved[24];    /*    4 */
  char product_name[256];  /*   28 */
  char serial_number[256]; /*  284: product serial number */
  char model[256];         /*  540: product model (part number) */
  char manufacturer[256];  /*  796 */
  char asset_tag[256];     /* 1052 */
} fru_info;                /* 1308 bytes */

/* Every row in store order, in one allocation the caller frees with free()
   (NULL and a count of 0 when there are none). */
BMC_EXPORT int db_get_all_fru_info(DBHandle handle, int *count,
                                   fru_info **rows) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_FRU_INFO_H */
