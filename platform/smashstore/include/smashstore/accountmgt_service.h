/*
 * accountmgt_service (main store): the BMC's one account management
 * service, its name and states and the ElementName a client may change.
 */
#ifndef SMASHSTORE_ACCOUNTMGT_SERVICE_H
#define SMASHSTORE_ACCOUNTMGT_SERVICE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct accountmgt_service {
  char name[256];          /*   0: the service's Name key */
  int32_t requested_state; /* 256 */
  int32_t enabled_state;   /* 260 */
  char element_name[256];  /* 264 */
} accountmgt_service;      /* 520 bytes */

/* Copies the service record into *record and sets *count to 1; non-zero
   (record and count untouched) when the store holds none. */
BMC_EXPORT int db_get_accountmgt_service(DBHandle handle, accountmgt_service *record,
                                         int32_t *count) SMASHSTORE_NOEXCEPT;

/* Stores the record whole, replacing the record of the same name. */
BMC_EXPORT int db_set_accountmgt_service(DBHandle handle,
                                         const accountmgt_service *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_ACCOUNTMGT_SERVICE_H */
