// Base hooks: network configuration and TCP port lists; forwards to
// libnetcfg and libtcpports.  Setting an interface's IP configuration adds
// the IPv6 build feature, which decides whether the IPv6 part is applied.

#include "zoqhooks/network.h"

#include "buildopts.h"

int ZOQ_GetNWExtEthCfg(NWExtEthCfg *cfg) { return nwGetNWExtEthCfg(cfg); }
int ZOQ_GetNWInterfaceStatus(int if_index, int *up) { return nwGetNWInterfaceStatus(if_index, up); }
int ZOQ_GetNwActIPCfg(int if_index, NWExtIPCfg *cfg) { return nwGetNwActIPCfg(if_index, cfg); }
int ZOQ_GetDHCPServerIP(int if_index, char *server) { return nwGetDHCPServerIP(if_index, server); }

int ZOQ_SetNWExtIPCfg(const NWExtIPCfg *cfg, int if_index) {
  return nwSetNWExtIPCfg(cfg, if_index, IsFeatureEnabled("CONFIG_WVX_FEATURE_GLOBAL_IPMI_IPV6"));
}

int ZOQ_GetPortFromNetstat(Netdata_list **first, int *port) {
  return PEP_GetPortFromNetstat(first, port);
}
int ZOQ_IsConnectionEstablished(const char *name, Netdata_list *node) {
  return PEP_IsConnectionEstablished(name, node);
}
int ZOQ_TCPGetPortByName(const char *service, int *port) {
  return TCP_GetPortByName(service, port);
}
int ZOQ_TCPGetPortsList(Ports_list **first, int ssh_port, char **addresses, int count) {
  return TCP_GetPortsList(first, ssh_port, addresses, count);
}
