/* Compiling this file as C checks that the public header is C and that the
   connection node keeps the offsets its readers rely on. */
#include <nethelpers.h>
#include <stddef.h>

_Static_assert(offsetof(tcp_conn_list, remote_address) == 64, "remote address offset");
_Static_assert(offsetof(tcp_conn_list, local_port) == 128, "local port offset");
_Static_assert(offsetof(tcp_conn_list, state) == 136, "state offset");
_Static_assert(offsetof(tcp_conn_list, next) == (sizeof(void *) == 4 ? 148 : 152), "next offset");
