/*
 * ip_assignment_settingdata and static_ip_assignment_settingdata (main
 * store): the BMC's IP assignment settings, and the one pending static IP
 * configuration that a client edits before the IP configuration service
 * applies it to a LAN channel.  The pending row is always identified "1";
 * there is no replacement in one step: a changed row is deleted and
 * written anew.  Integers are 32-bit little endian, texts NUL-terminated.
 */
#ifndef SMASHSTORE_IP_ASSIGNMENT_H
#define SMASHSTORE_IP_ASSIGNMENT_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct ip_assignment_settingdata {
  char instance_id[256];     /*   0: key */
  int32_t address_origin;    /* 256: 3 static, 4 DHCP */
  char element_name[256];    /* 260 */
} ip_assignment_settingdata; /* 516 bytes */

typedef struct static_ip_assignment_settingdata {
  char identifier[256];             /*    0: always "1" */
  char ipv4_address[256];           /*  256 */
  char ipv4_gateway[256];           /*  512 */
  char ipv4_subnet_mask[256];       /*  768 */
  char ipv6_address[256];           /* 1024 */
  int32_t ipv6_address_type;        /* 1280 */
  int32_t ipv6_prefix_length;       /* 1284 */
  char ipv6_gateway[256];           /* 1288 */
} static_ip_assignment_settingdata; /* 1544 bytes */

/* Every setting row in store order, in one allocation the caller frees with
   free(); 0 with no rows when there are none. */
BMC_EXPORT int db_get_all_ip_assignment_settingdata(
    DBHandle handle, int *count, ip_assignment_settingdata **rows) SMASHSTORE_NOEXCEPT;
/* The row of that InstanceID; non-zero when there is none. */
BMC_EXPORT int db_get_ip_assignment_setting_data(
    DBHandle handle, const char *instance_id, ip_assignment_settingdata **row) SMASHSTORE_NOEXCEPT;

/* The pending static rows (at most one). */
BMC_EXPORT int db_get_all_static_ip_assignment_settingdata(
    DBHandle handle, int *count, static_ip_assignment_settingdata **rows) SMASHSTORE_NOEXCEPT;
/* Stores the row unless a row with its identifier exists already (which is
   then kept); 0 when the store holds such a row afterwards. */
BMC_EXPORT int db_init_static_ip_assignment_settingdata(
    DBHandle handle, const static_ip_assignment_settingdata *row) SMASHSTORE_NOEXCEPT;
/* Stores the row as a new row; non-zero while a row with its identifier
   exists (delete that first). */
BMC_EXPORT int db_set_static_ip_assignment_settingdata(
    DBHandle handle, const static_ip_assignment_settingdata *row) SMASHSTORE_NOEXCEPT;
/* Deletes the pending row; non-zero when there is none. */
BMC_EXPORT int db_delete_static_ip(DBHandle handle) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_IP_ASSIGNMENT_H */
