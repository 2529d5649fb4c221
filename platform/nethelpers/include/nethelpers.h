/*
 * libnethelpers: the BMC's network helpers as the providers call them.
 *
 * build_tcp_list reads the live TCP connections the way the kernel lists
 * them in /proc/net/tcp and /proc/net/tcp6 (under the system root, so a
 * staged root or a test supplies its own connection table), and the two
 * converters turn raw IPv4 and IPv6 addresses into text.
 */
#ifndef NETHELPERS_H
#define NETHELPERS_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* One TCP connection.  The layout is the one the BMC firmware's callers
   read: on the 32-bit BMC the next pointer sits at byte 148; on a 64-bit
   build it is aligned to 152, every other field keeps its offset. */
typedef struct tcp_conn_list {
  char local_address[64];     /*   0: dotted decimal or IPv6 text */
  char remote_address[64];    /*  64 */
  int32_t local_port;         /* 128 */
  int32_t remote_port;        /* 132 */
  int32_t state;              /* 136: the kernel's TCP state, 1 = established */
  uint32_t uid;               /* 140: owner of the socket */
  uint32_t inode;             /* 144: socket inode (low 32 bits) */
  struct tcp_conn_list *next; /* 148 (32-bit) */
} tcp_conn_list;

/* Every connection of /proc/net/tcp, then of /proc/net/tcp6, in file order,
   as a list of calloc'ed nodes; NULL when there is none, when neither file
   can be read or when memory runs out.  Lines that are not connection lines
   are skipped.  Release the list with free_tcp_conn_list. */
BMC_EXPORT tcp_conn_list *build_tcp_list(void);

/* Frees every node of the list; NULL is allowed. */
BMC_EXPORT void free_tcp_conn_list(tcp_conn_list *list);

/* Address to text.  size is the number of address bytes the caller holds
   (at least 4, resp. 16; only that many are read) and text must hold 64
   bytes.  IPv4 gives dotted decimal, IPv6 the usual compressed form ("::",
   "::1", "fe80::1", "::ffff:10.0.0.1").  0, or -1 with text "" when an
   argument is missing or size is too small. */
BMC_EXPORT int ConvertIPnumToStr(const unsigned char *address, int size, char *text);
BMC_EXPORT int ConvertIP6numToStr(const unsigned char *address, int size, char *text);

BMC_END_C

#ifdef __cplusplus
static_assert(offsetof(tcp_conn_list, remote_address) == 64);
static_assert(offsetof(tcp_conn_list, local_port) == 128);
static_assert(offsetof(tcp_conn_list, remote_port) == 132);
static_assert(offsetof(tcp_conn_list, state) == 136);
static_assert(offsetof(tcp_conn_list, next) == (sizeof(void *) == 4 ? 148 : 152));
#endif

#endif /* NETHELPERS_H */
