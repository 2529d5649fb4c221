/*
 * textSAP and trs (main store): the BMC's serial-over-LAN text console, its
 * one access point and its one text redirection service.  The access
 * point's stored EnabledState says only whether it is disabled (3); whether
 * a console session is active is live.  Integers are 32-bit little endian,
 * texts NUL-terminated.
 */
#ifndef SMASHSTORE_TEXT_REDIRECTION_H
#define SMASHSTORE_TEXT_REDIRECTION_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct textSAP {
  char name[256];                       /*   0: the access point's Name, key */
  char element_name[256];               /* 256 */
  uint32_t enabled_state;               /* 512: 3 disabled */
  uint32_t requested_state;             /* 516 */
  uint32_t text_flow_type;              /* 520 */
  char session_terminate_sequence[256]; /* 524 */
} textSAP;                              /* 780 bytes */

typedef struct trs {
  char name[256];                    /*   0: the service's Name, key */
  char element_name[256];            /* 256 */
  uint32_t max_current_enabled_saps; /* 512 */
  uint32_t enabled_state;            /* 516 */
  uint32_t requested_state;          /* 520 */
  uint32_t sharing_mode;             /* 524 */
  uint32_t redirection_service_type; /* 528 */
} trs;                               /* 532 bytes */

/* The access point's row (the first in store order) copied into the
   caller's buffer; non-zero (buffer untouched) when there is none. */
BMC_EXPORT int db_get_all_textSAP(DBHandle handle, textSAP *row) SMASHSTORE_NOEXCEPT;

/* The row of that Name copied into the caller's buffer; non-zero (buffer
   untouched) when there is none. */
BMC_EXPORT int db_get_textSAP(DBHandle handle, const char *name, textSAP *row) SMASHSTORE_NOEXCEPT;

/* Replaces the row of the record's Name with the record; non-zero when
   there is no such row. */
BMC_EXPORT int db_modify_textSAP(DBHandle handle, const textSAP *row) SMASHSTORE_NOEXCEPT;

/* Records the access point's requested state; non-zero when there is no
   access point row. */
BMC_EXPORT int db_modify_textSAP_rs(DBHandle handle, int requested_state) SMASHSTORE_NOEXCEPT;

/* The service's row (the first in store order) into *row and the number of
   service rows into *count; 0 with *count 0 (row untouched) when there is
   none. */
BMC_EXPORT int db_get_trs(DBHandle handle, trs *row, int *count) SMASHSTORE_NOEXCEPT;

/* Records the service's requested and enabled states; non-zero when there
   is no service row. */
BMC_EXPORT int db_modify_trs_rs(DBHandle handle, int requested_state,
                                int enabled_state) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_TEXT_REDIRECTION_H */
