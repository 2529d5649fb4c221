/*
 * assign_role (main store): the CLP role of each identity, one record per
 * identity (named by the identity's InstanceID).
 */
#ifndef SMASHSTORE_ASSIGN_ROLE_H
#define SMASHSTORE_ASSIGN_ROLE_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct assign_role {
  char user_name[256]; /*   0: unique */
  char role_name[256]; /* 256 */
} assign_role;         /* 512 bytes */

/* Stores the record whole, replacing the record of the same user name;
   0 on success, -1 on failure. */
BMC_EXPORT int db_set_assign_role(DBHandle handle, const assign_role *record) SMASHSTORE_NOEXCEPT;

/* Copies the record of that user name into *record; non-zero (record
   untouched) when there is none. */
BMC_EXPORT int db_get_assign_role(DBHandle handle, const char *user_name,
                                  assign_role *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_ASSIGN_ROLE_H */
