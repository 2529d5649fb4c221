/*
 * concrete_collection (main store): the collections of the role-based
 * authorization model (the roles each service offers).
 */
#ifndef SMASHSTORE_CONCRETE_COLLECTION_H
#define SMASHSTORE_CONCRETE_COLLECTION_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct concrete_collection {
  char instance_id[256];  /*   0: unique */
  char element_name[256]; /* 256 */
} concrete_collection;    /* 512 bytes */

/* Every collection, in store order, in one allocation the caller frees with
   free(); 0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_concrete_collection(DBHandle handle, int *count,
                                              concrete_collection **rows) SMASHSTORE_NOEXCEPT;

/* The collection of that InstanceID, in one allocation the caller frees
   with free(); non-zero when there is none. */
BMC_EXPORT int db_get_concrete_collection(DBHandle handle, const char *instance_id,
                                          concrete_collection **record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_CONCRETE_COLLECTION_H */
