/*
 * The SMASH data store: opening and closing a store.
 *
 * Three stores hold the records of the management model: the main store
 * (almost every kind), the temporary store (jobs and their errors, lost at
 * restart) and the SMASH store (the CLP daemon's job errors).  A handle is
 * opened for one operation and closed in it; it may be used by one thread
 * at a time.  Every function answers 0 on success and a non-zero value
 * (1) on failure; none of them prints anything.
 */
#ifndef SMASHSTORE_STORE_H
#define SMASHSTORE_STORE_H

#include "bmc/export.h"

/* The store functions throw nothing into C++ callers. */
#ifdef __cplusplus
#define SMASHSTORE_NOEXCEPT noexcept
#else
#define SMASHSTORE_NOEXCEPT
#endif

BMC_BEGIN_C

/* An open store; only the store functions look inside. */
typedef struct db_handle *DBHandle;

/* Open the main, temporary or SMASH store into *handle.  The main and SMASH
   stores must exist (the seeding makes them); the temporary store is made
   on first use.  Missing tables are created.  0 on success; non-zero, with
   *handle set to NULL, when the store cannot be opened (a main or SMASH
   store file that is missing or empty, a missing or unwritable folder, a
   file that is not a store). */
BMC_EXPORT int db_init(DBHandle *handle) SMASHSTORE_NOEXCEPT;
BMC_EXPORT int tmp_db_init(DBHandle *handle) SMASHSTORE_NOEXCEPT;
BMC_EXPORT int smash_db_init(DBHandle *handle) SMASHSTORE_NOEXCEPT;

/* Closes a handle opened by one of the three above.  0 on success, 1 for no
   handle. */
BMC_EXPORT int db_close(DBHandle handle) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_STORE_H */
