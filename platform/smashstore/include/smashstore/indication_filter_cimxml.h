/*
 * indication_filter_cimxml (main store): the indication filters kept for
 * CIM-XML subscribers, one row per filter Name, with the query's conditions
 * compiled to the three event-filter fields.
 */
#ifndef SMASHSTORE_INDICATION_FILTER_CIMXML_H
#define SMASHSTORE_INDICATION_FILTER_CIMXML_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct indication_filter_cimxml {
  char name[256];           /*   0: the filter's Name, the row's key */
  char query[512];          /* 256: the WQL text, at most 511 characters */
  int32_t sensor_number;    /* 768: 0xFF = any sensor */
  int32_t sensor_type;      /* 772: 0xFF = any type */
  int32_t event_severity;   /* 776: event-filter severity bits, 0 = any */
} indication_filter_cimxml; /* 780 bytes */

/* Every filter in store order, in one allocation the caller frees with
   free() (NULL and a count of 0 when there are none).  Rows come before
   count. */
BMC_EXPORT int db_get_all_indication_filter_cimxml(DBHandle handle, indication_filter_cimxml **rows,
                                                   int *count) SMASHSTORE_NOEXCEPT;

/* Reads the filter whose Name the caller put into row->name and fills the
   rest of row; non-zero (row untouched) when there is none. */
BMC_EXPORT int db_get_indication_filter_cimxml(DBHandle handle,
                                               indication_filter_cimxml *row) SMASHSTORE_NOEXCEPT;

/* Stores the row, replacing the row of the same Name. */
BMC_EXPORT int db_set_indication_filter_cimxml(DBHandle handle, const indication_filter_cimxml *row)
    SMASHSTORE_NOEXCEPT;

/* Deletes the filter of that Name; non-zero when there is none. */
BMC_EXPORT int db_delete_indication_filter_cimxml(DBHandle handle,
                                                  const char *name) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_INDICATION_FILTER_CIMXML_H */
