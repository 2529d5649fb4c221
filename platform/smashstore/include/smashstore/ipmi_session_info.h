/*
 * ipmi_session_info (main store): the parameters of the providers' local IPMI
 * session, one row.  Texts are NUL-terminated; the five number texts are
 * read with strtol, base 0.
 */
#ifndef SMASHSTORE_IPMI_SESSION_INFO_H
#define SMASHSTORE_IPMI_SESSION_INFO_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct ipmi_session_info {
  char host[128];      /*   0 */
  uint16_t port;       /* 128 */
  uint8_t reserved[2]; /* 130: not stored, always zero */
  char user_name[256]; /* 132 */
  char password[256];  /* 388 */
  char number_a[64];   /* 644 */
  char number_b[64];   /* 708 */
  char number_c[64];   /* 772 */
  char number_d[64];   /* 836: the privilege level of the session */
  char number_e[64];   /* 900 */
} ipmi_session_info;   /* 964 bytes */

/* The session row, in one allocation the caller frees with free().
   Non-zero when the store holds none. */
BMC_EXPORT int db_get_ipmi_session_info(DBHandle handle,
                                        ipmi_session_info **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_IPMI_SESSION_INFO_H */
