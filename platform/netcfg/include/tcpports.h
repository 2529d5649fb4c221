/*
 * libtcpports: the BMC's TCP ports as the TCP and SSH endpoint hooks list
 * them.
 *
 * A port list names every port of the BMC's own addresses in three kinds:
 * the ports its enabled services are configured on (the simulated BMC's
 * service configuration; SSH on the port the caller read from sshd_config),
 * the ports that listen, and the established connections (both from the
 * live connection list of libnethelpers).  Each node's service text is
 * "<service>*<kind>" with kind Configured, Listening or Established, and its
 * address text "<local address>-<local port>", followed for a connection by
 * "*<remote address>-<remote port>".  Services are named after their port:
 * http, https, kvm, kvm-secure, cd-media, cd-media-secure, fd-media,
 * fd-media-secure, hd-media, hd-media-secure, ssh, telnet; a port of no
 * service is "tcp".
 *
 * Lists are built of calloc'ed nodes and released whole with the matching
 * free function.  Functions answer 0 on success and -1 on failure.
 */
#ifndef TCPPORTS_H
#define TCPPORTS_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

#define TCPPORTS_SERVICE_SIZE 64
#define TCPPORTS_ADDRESS_SIZE 128
#define TCPPORTS_NETDATA_ADDRESS_SIZE 64

/* One port entry.  The layout is the BMC firmware's: 200 bytes on the
   32-bit BMC, the next pointer aligned to byte 200 on a 64-bit build. */
typedef struct Ports_list {
  char Service[TCPPORTS_SERVICE_SIZE]; /*   0: "<service>*<kind>" */
  int32_t Port;                        /*  64 */
  char Address[TCPPORTS_ADDRESS_SIZE]; /*  68: "<local>-<port>[*<remote>-<port>]" */
  struct Ports_list *next;             /* 196 (32-bit) */
} Ports_list;

/* One established connection, as the SSH endpoint hooks give it. */
typedef struct Netdata_list {
  char LocalAddress[TCPPORTS_NETDATA_ADDRESS_SIZE];  /*   0 */
  char RemoteAddress[TCPPORTS_NETDATA_ADDRESS_SIZE]; /*  64 */
  uint32_t LocalPort;                                /* 128 */
  uint32_t RemotePort;                               /* 132 */
  struct Netdata_list *next;                         /* 136 */
} Netdata_list;

BMC_BEGIN_C

/* The port list of the count addresses (texts as the BMC shows them, IPv4
   dotted or IPv6), SSH configured on ssh_port (0: SSH not configured).  An
   empty list (no address) is a success with *first NULL. */
BMC_EXPORT int TCP_GetPortsList(Ports_list **first, int ssh_port, char **addresses, int count);

/* The configured port of an enabled service by its name above (ssh and
   telnet ports as the BMC's service configuration holds them); -1 for an
   unknown or disabled service. */
BMC_EXPORT int TCP_GetPortByName(const char *service, int *port);

/* The established connections whose local port is *port (read, not
   changed), in the order of the connection list; none is a success with
   *first NULL. */
BMC_EXPORT int PEP_GetPortFromNetstat(Netdata_list **first, int *port);

/* Looks for the established connection an endpoint name describes
   ("<protocol>*<local address>-<local port>*<remote address>-<remote
   port>", addresses compared as addresses) and fills node with it (next
   NULL).  -1 when the name does not parse or no such connection exists. */
BMC_EXPORT int PEP_IsConnectionEstablished(const char *name, Netdata_list *node);

BMC_EXPORT void free_Ports_list(Ports_list *first);
BMC_EXPORT void free_Netdata_list(Netdata_list *first);

BMC_END_C

#ifdef __cplusplus
static_assert(offsetof(Ports_list, Port) == 64);
static_assert(offsetof(Ports_list, Address) == 68);
static_assert(offsetof(Ports_list, next) == (sizeof(void *) == 4 ? 196 : 200));
static_assert(offsetof(Netdata_list, LocalPort) == 128);
static_assert(offsetof(Netdata_list, RemotePort) == 132);
static_assert(offsetof(Netdata_list, next) == 136);
#endif

#endif /* TCPPORTS_H */
