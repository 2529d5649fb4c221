/*
 * The host's memory as the main store counts it: the memory modules its
 * SMBIOS tables list (the store reads them through libdmitable, so the
 * count and the memory classes never disagree).
 */
#ifndef SMASHSTORE_MEMORY_H
#define SMASHSTORE_MEMORY_H

#include "smashstore/store.h"

BMC_BEGIN_C

/* The number of installed memory modules into *count.  0, or 1 when it
   cannot be told (no tables, or a handle of another store). */
BMC_EXPORT int db_get_memory_cnt(DBHandle handle, int *count) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_MEMORY_H */
