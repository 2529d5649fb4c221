/*
 * req_state_change (main store): the last state a RequestStateChange asked
 * of a class or of one of its instances, kept for classes whose live state
 * lives elsewhere.  A row is named by ClassName, KeyName and KeyValue
 * together (KeyName and KeyValue empty for a class with one instance).
 */
#ifndef SMASHSTORE_REQ_STATE_CHANGE_H
#define SMASHSTORE_REQ_STATE_CHANGE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct req_state_change {
  char class_name[256];    /*   0: the CIM class */
  int32_t requested_state; /* 256 */
  char key_name[256];      /* 260: the key property naming the instance */
  char key_value[256];     /* 516: its value */
} req_state_change;        /* 772 bytes */

/* Fills record->requested_state from the row named by the record's
   ClassName, KeyName and KeyValue; non-zero (record untouched) when there
   is none. */
BMC_EXPORT int db_get_req_state_change(DBHandle handle,
                                       req_state_change *record) SMASHSTORE_NOEXCEPT;

/* Stores the record: the row of its ClassName, KeyName and KeyValue takes
   its RequestedState, or the record is added when there is none. */
BMC_EXPORT int db_set_req_state_change(DBHandle handle,
                                       const req_state_change *record) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_REQ_STATE_CHANGE_H */
