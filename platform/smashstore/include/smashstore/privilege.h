/*
 * privilege (main store): what a role allows.  The authorization service
 * takes the privilege whose InstanceID is a role's name as that role's
 * privilege.  Activities and QualifierFormats are comma-separated decimal
 * lists, ActivityQualifiers a comma-separated list of texts, each entry
 * paired with the activity at the same place.
 */
#ifndef SMASHSTORE_PRIVILEGE_H
#define SMASHSTORE_PRIVILEGE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct privilege {
  char instance_id[256];                   /*    0: unique */
  int32_t privilege_granted;               /*  256: 0 or 1 */
  char activities[256];                    /*  260: decimal list */
  char activity_qualifiers[256];           /*  516: text list */
  char qualifier_formats[256];             /*  772: decimal list */
  int32_t represents_authorization_rights; /* 1028: 0 or 1 */
  char element_name[256];                  /* 1032 */
} privilege;                               /* 1288 bytes */

/* Every privilege, in store order, in one allocation the caller frees with
   free(); 0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_privilege(DBHandle handle, int *count,
                                    privilege **rows) SMASHSTORE_NOEXCEPT;

/* Copies the privilege of that InstanceID into *record; 1 (record
   untouched) when there is none. */
BMC_EXPORT int db_get_privilege(DBHandle handle, const char *instance_id,
                                privilege *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_PRIVILEGE_H */
