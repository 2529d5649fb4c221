/*
 * MessageID (main store): the message number of each SEL event description
 * text, which alert indications carry as their MessageID.
 */
#ifndef SMASHSTORE_MESSAGE_ID_H
#define SMASHSTORE_MESSAGE_ID_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct MessageID {
  int32_t number;        /*   0: the message number */
  char description[512]; /*   4: the description text, the row's key */
} MessageID;             /* 516 bytes */

/* Reads the row whose description is the given text into *row; non-zero
   (row untouched) when there is none. */
BMC_EXPORT int db_get_MessageID(DBHandle handle, const char *description,
                                MessageID *row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_MESSAGE_ID_H */
