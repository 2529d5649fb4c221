/*
 * indication_service (main store): the one row of the BMC's indication
 * service, its name and the delivery and subscription settings.
 */
#ifndef SMASHSTORE_INDICATION_SERVICE_H
#define SMASHSTORE_INDICATION_SERVICE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct indication_service {
  char name[256];                             /*   0 */
  int32_t filter_creation_enabled;            /* 256: 0 or 1 */
  int32_t delivery_retry_attempts;            /* 260 */
  int32_t delivery_retry_interval;            /* 264: seconds */
  int32_t subscription_removal_action;        /* 268 */
  int32_t subscription_removal_time_interval; /* 272: seconds */
} indication_service;                         /* 276 bytes */

/* Reads the service's row into *row; non-zero (row untouched) when the
   store has none. */
BMC_EXPORT int db_get_indication_service(DBHandle handle,
                                         indication_service *row) SMASHSTORE_NOEXCEPT;

/* Stores the service's row, replacing the one there is. */
BMC_EXPORT int db_set_indication_service(DBHandle handle,
                                         const indication_service *row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_INDICATION_SERVICE_H */
