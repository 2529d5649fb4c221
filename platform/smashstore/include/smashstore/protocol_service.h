/*
 * protocol_service (main store): the BMC's network services, one row per
 * service Name.  For most services only the Name, the texts and the limits
 * are read from here, their state being live; the web server's HTTP and
 * HTTPS rows keep their state here.  RequestedState is what the last
 * successful RequestStateChange asked for.  Integers are 32-bit little
 * endian, texts NUL-terminated.
 */
#ifndef SMASHSTORE_PROTOCOL_SERVICE_H
#define SMASHSTORE_PROTOCOL_SERVICE_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct protocol_service {
  char name[256];               /*    0: the service Name, key */
  uint32_t protocol;            /*  256 */
  char element_name[256];       /*  260 */
  uint32_t max_connections;     /*  516 */
  uint32_t requested_state;     /*  520 */
  uint32_t enabled_state;       /*  524 */
  uint32_t health_state;        /*  528 */
  char operational_status[256]; /*  532: comma-separated decimal values */
  char other_protocol[256];     /*  788 */
} protocol_service;             /* 1044 bytes */

/* Every row, in store order, in one allocation the caller frees with free();
   0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_protocol_service(DBHandle handle, int *count,
                                           protocol_service **rows) SMASHSTORE_NOEXCEPT;

/* Copies the row of that Name into the caller's buffer; non-zero when there
   is none (the buffer is then untouched). */
BMC_EXPORT int db_get_protocol_service(DBHandle handle, const char *name,
                                       protocol_service *row) SMASHSTORE_NOEXCEPT;

/* Records the requested state of the service of that Name; non-zero when
   there is no such row. */
BMC_EXPORT int db_modify_protocol_service_rs(DBHandle handle, int requested_state,
                                             const char *name) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_PROTOCOL_SERVICE_H */
