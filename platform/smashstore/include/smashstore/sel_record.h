/*
 * sel_record (main store): the BMC's System Event Log, one record per SEL
 * entry, oldest first.  The store shows the SEL the BMC keeps (here the
 * simulated BMC's), so an event the BMC logs is a record at once and a
 * cleared SEL leaves none; the store holds no copy that could disagree.
 * Integers are 32-bit little endian.
 */
#ifndef SMASHSTORE_SEL_RECORD_H
#define SMASHSTORE_SEL_RECORD_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct sel_record {
  int32_t record_id;       /*  0 */
  int32_t record_type;     /*  4: 2 system event, 0xC0-0xDF OEM with a time, others OEM */
  int32_t timestamp;       /*  8: the entry's 32-bit time in seconds, 0 for an OEM record
                               without one */
  uint8_t generator_id[2]; /* 12: slave address or software ID, then channel and LUN */
  uint8_t reserved0[6];    /* 14 */
  int32_t evm_rev;         /* 20: event message format revision */
  int32_t sensor_type;     /* 24 */
  int32_t sensor_number;   /* 28 */
  int32_t event_dir_type;  /* 32: bit 7 set for a deassertion; bits 6-0 the event/reading type */
  int32_t event_data1;     /* 36 */
  int32_t event_data2;     /* 40 */
  int32_t event_data3;     /* 44 */
} sel_record;              /* 48 bytes; an OEM record has only its ID, type and time */

/* Every entry, oldest first, in one allocation the caller frees with free();
   0 with *count 0 and no rows when the SEL is empty.  Non-zero when the SEL
   cannot be read. */
BMC_EXPORT int db_get_all_sel_records(DBHandle handle, int *count,
                                      sel_record **rows) SMASHSTORE_NOEXCEPT;

/* The entry with this record ID; non-zero when there is none. */
BMC_EXPORT int db_get_sel_record(DBHandle handle, int record_id,
                                 sel_record **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_SEL_RECORD_H */
