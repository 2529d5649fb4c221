/*
 * RBMcapabilities (main store): what each role-based authorization service
 * supports.  The lists are comma-separated: decimal values, except
 * ActivityQualifiersSupported, which holds texts.
 */
#ifndef SMASHSTORE_RBMCAPABILITIES_H
#define SMASHSTORE_RBMCAPABILITIES_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct RBMcapabilities {
  char instance_id[256];                   /*    0: unique */
  int32_t shared_privilege_supported;      /*  256: 0 or 1 */
  char activities_supported[256];          /*  260: decimal list */
  char activity_qualifiers_supported[256]; /*  516: text list */
  char supported_methods[256];             /*  772: decimal list */
  char qualifier_formats_supported[256];   /* 1028: decimal list */
  char element_name[256];                  /* 1284 */
} RBMcapabilities;                         /* 1540 bytes */

/* Every capabilities record, in store order, in one allocation the caller
   frees with free(); 0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_RBMcapabilities(DBHandle handle, int *count,
                                          RBMcapabilities **rows) SMASHSTORE_NOEXCEPT;

/* Copies the record of that InstanceID into *record; non-zero (record
   untouched) when there is none. */
BMC_EXPORT int db_get_RBMcapabilities(DBHandle handle, const char *instance_id,
                                      RBMcapabilities *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_RBMCAPABILITIES_H */
