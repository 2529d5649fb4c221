/*
 * physicalasset_element and phy_asset_capabilities (main store): the
 * field-replaceable hardware of the managed server and what its FRU data
 * offers.  An element row carries the three FRU areas (chassis, product,
 * board) and belongs to exactly one kind (1 card, 2 chassis, 4 chip,
 * 8 connector, 32 package, 64 slot).  Integers are 32-bit little endian,
 * texts NUL-terminated.
 */
#ifndef SMASHSTORE_PHYSICAL_ASSET_H
#define SMASHSTORE_PHYSICAL_ASSET_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct physicalasset_element {
  int32_t kind;                   /*    0: one of the kind bits */
  uint8_t reserved0[12];          /*    4 */
  int32_t entity_id;              /*   16 */
  int32_t entity_instance;        /*   20 */
  char name[256];                 /*   24: what the element is, for the reader */
  uint8_t reserved1[4];           /*  280 */
  char chassis_serial[256];       /*  284: chassis FRU area */
  char chassis_part_number[256];  /*  540 */
  uint8_t reserved2[256];         /*  796 */
  char product_serial[256];       /* 1052: product FRU area */
  char product_part_number[256];  /* 1308 */
  char product_manufacturer[256]; /* 1564 */
  char board_serial[256];         /* 1820: board FRU area */
  char board_part_number[256];    /* 2076 */
  char board_manufacturer[256];   /* 2332 */
  uint8_t reserved3[4];           /* 2588 */
  char caption[256];              /* 2592 */
  int32_t has_fru;                /* 2848: non-zero when the element carries FRU data */
  int32_t number;                 /* 2852: tells apart elements of one entity and instance */
} physicalasset_element;          /* 2856 bytes */

typedef struct phy_asset_capabilities {
  char instance_id[256];      /*   0: key */
  char element_name[256];     /* 256 */
  int32_t fru_info_supported; /* 512 */
} phy_asset_capabilities;     /* 516 bytes */

/* The element rows of one kind bit, in store order, in one allocation the
   caller frees with free(); 0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_physicalasset_element(DBHandle handle, int *count,
                                                physicalasset_element **rows,
                                                int kind) SMASHSTORE_NOEXCEPT;

/* Every capabilities row; 0 with no rows when there are none. */
BMC_EXPORT int db_get_all_phy_asset_capabilities(DBHandle handle, int *count,
                                                 phy_asset_capabilities **rows) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_PHYSICAL_ASSET_H */
