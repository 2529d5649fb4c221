/*
 * role (main store): the roles of the role-based authorization model.  The
 * CLP's roles are named "SM CLP ...", the IPMI privilege levels' roles
 * "IPMI ...".  Texts are NUL-terminated; RoleCharacteristics is a
 * comma-separated list of decimal values.
 */
#ifndef SMASHSTORE_ROLE_H
#define SMASHSTORE_ROLE_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct role {
  char creation_class_name[256];  /*    0 */
  char name[256];                 /*  256: unique */
  char role_characteristics[256]; /*  512: decimal list */
  char common_name[256];          /*  768 */
  char element_name[256];         /* 1024 */
} role;                           /* 1280 bytes */

/* Every role, in store order, in one allocation the caller frees with
   free(); 0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_role(DBHandle handle, int *count, role **rows) SMASHSTORE_NOEXCEPT;

/* Copies the role of that name and creation class into *record; non-zero
   (record untouched) when there is none. */
BMC_EXPORT int db_get_role(DBHandle handle, const char *name, const char *class_name,
                           role *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_ROLE_H */
