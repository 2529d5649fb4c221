/*
 * listener_destination (main store): the CIM-XML listeners that alert
 * indications are posted to, one row per listener Name.  The alert delivery
 * finds a listener by the Name "CIMXML-<destination selector>".
 */
#ifndef SMASHSTORE_LISTENER_DESTINATION_H
#define SMASHSTORE_LISTENER_DESTINATION_H

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct listener_destination {
  char name[256];        /*   0: the listener's Name, the row's key */
  char destination[256]; /* 256: the listener URL */
} listener_destination;  /* 512 bytes */

/* Every listener in store order, in one allocation the caller frees with
   free() (NULL and a count of 0 when there are none).  Rows come before
   count. */
BMC_EXPORT int db_get_all_listener_destination(DBHandle handle, listener_destination **rows,
                                               int *count) SMASHSTORE_NOEXCEPT;

/* Reads the listener whose Name the caller put into row->name and fills the
   rest of row; non-zero (row untouched) when there is none. */
BMC_EXPORT int db_get_listener_destination(DBHandle handle,
                                           listener_destination *row) SMASHSTORE_NOEXCEPT;

/* Stores the row, replacing the row of the same Name. */
BMC_EXPORT int db_set_listener_destination(DBHandle handle,
                                           const listener_destination *row) SMASHSTORE_NOEXCEPT;

/* Deletes the listener of that Name; non-zero when there is none. */
BMC_EXPORT int db_delete_listener_destination(DBHandle handle,
                                              const char *name) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_LISTENER_DESTINATION_H */
