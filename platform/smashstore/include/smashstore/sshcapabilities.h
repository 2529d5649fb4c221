/*
 * sshcapabilities (main store): what the BMC's SSH server offers, one row
 * per capabilities instance.  Lists are comma-separated decimal values.
 * Integers are 32-bit little endian, texts NUL-terminated.
 */
#ifndef SMASHSTORE_SSHCAPABILITIES_H
#define SMASHSTORE_SSHCAPABILITIES_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct sshcapabilities {
  char instance_id[256];                        /*    0: key */
  char element_name[256];                       /*  256 */
  uint32_t element_name_edit_supported;         /*  512: 0 or 1 */
  uint32_t max_connections;                     /*  516 */
  char requested_states_supported[256];         /*  520 */
  uint32_t listening_port_management_supported; /*  776: 0 or 1 */
  uint32_t max_listening_ports;                 /*  780 */
  char supported_ssh_versions[256];             /*  784 */
  char supported_encryption_algorithms[256];    /* 1040 */
} sshcapabilities;                              /* 1296 bytes */

/* Every row, in store order, in one allocation the caller frees with free();
   0 with *count 0 and no rows when there are none. */
BMC_EXPORT int db_get_all_sshcapabilities(DBHandle handle, int *count,
                                          sshcapabilities **rows) SMASHSTORE_NOEXCEPT;

/* The row of that InstanceID, in an allocation the caller frees with
   free(); non-zero when there is none.  InstanceIDs compare ignoring case
   (an exact match first), as clients may spell them either way. */
BMC_EXPORT int db_get_sshcapabilities(DBHandle handle, const char *instance_id,
                                      sshcapabilities **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_SSHCAPABILITIES_H */
