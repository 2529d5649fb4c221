/* Base hooks: network configuration (libnetcfg, nw<Name>) and the TCP port
   and connection lists (libtcpports). */
#ifndef ZOQHOOKS_NETWORK_H
#define ZOQHOOKS_NETWORK_H

#include "bmc/export.h"
#include "netcfg.h"
#include "tcpports.h"

BMC_BEGIN_C

/* ---- network configuration ------------------------------------------------- */

/* nwGetNWExtEthCfg, nwGetNWInterfaceStatus, nwGetNwActIPCfg,
   nwGetDHCPServerIP. */
BMC_EXPORT int ZOQ_GetNWExtEthCfg(NWExtEthCfg *cfg);
BMC_EXPORT int ZOQ_GetNWInterfaceStatus(int if_index, int *up);
BMC_EXPORT int ZOQ_GetNwActIPCfg(int if_index, NWExtIPCfg *cfg);
BMC_EXPORT int ZOQ_GetDHCPServerIP(int if_index, char *server);
/* nwSetNWExtIPCfg(cfg, if_index, whether CONFIG_WVX_FEATURE_GLOBAL_IPMI_IPV6
   is on). */
BMC_EXPORT int ZOQ_SetNWExtIPCfg(const NWExtIPCfg *cfg, int if_index);

/* ---- TCP ports and connections --------------------------------------------- */

/* PEP_GetPortFromNetstat, PEP_IsConnectionEstablished. */
BMC_EXPORT int ZOQ_GetPortFromNetstat(Netdata_list **first, int *port);
BMC_EXPORT int ZOQ_IsConnectionEstablished(const char *name, Netdata_list *node);
/* TCP_GetPortByName, TCP_GetPortsList. */
BMC_EXPORT int ZOQ_TCPGetPortByName(const char *service, int *port);
BMC_EXPORT int ZOQ_TCPGetPortsList(Ports_list **first, int ssh_port, char **addresses, int count);

BMC_END_C

#endif /* ZOQHOOKS_NETWORK_H */
