/*
 * libnetcfg: the BMC's network configuration as the base hooks read and
 * change it outside the IPMI LAN commands: the Ethernet settings of the
 * management port, whether a LAN interface is up, the IP configuration an
 * interface runs with, and the DHCP server that leased it its address.
 *
 * Interfaces are known by the LAN interface index of the IPMI command
 * library (the indexes LIBIPMI_HL_GetLANCount lists).  Addresses, sources,
 * PHY settings and enable states are the simulated BMC's, read and written
 * over a local session; the Ethernet settings the BMC keeps beside them
 * (MTU, Wake-on-LAN) come from /conf/netcfg.json; the DHCP clients leave
 * the server of each lease in /tmp/dhcp.<interface name>.  Every function
 * answers 0 on success and -1 on failure.
 */
#ifndef NETCFG_H
#define NETCFG_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

#define NETCFG_PACKED __attribute__((packed))
#define NETCFG_IFNAME_SIZE 16
/* Room of a server address text: the longest (IPv6) text and a NUL. */
#define NETCFG_ADDRESS_TEXT_SIZE 46

/* Ethernet settings of the management port (37 bytes).  The management
   port is the first LAN interface; its PHY settings are the BMC's. */
typedef struct NETCFG_PACKED NWExtEthCfg {
  char IfName[NETCFG_IFNAME_SIZE]; /*  0: NUL-terminated */
  uint32_t Duplex;                 /* 16: 1 full, 0 half */
  uint32_t AutoNegotiation;        /* 20: 1 on, 2 off */
  uint8_t IfIndex;                 /* 24: LAN interface index */
  uint32_t MTU;                    /* 25: bytes */
  uint32_t WoLCapability;          /* 29: 1 when the port can wake on LAN */
  uint32_t WoLEnabled;             /* 33: 1 when wake-on-LAN is on */
} NWExtEthCfg;

/* The IP configuration of one interface (47 bytes); addresses in network
   order.  Sources: 1 static, 2 DHCP. */
typedef struct NETCFG_PACKED NWExtIPCfg {
  uint8_t IPv4Source;
  uint8_t IPv4Address[4];
  uint8_t IPv4Netmask[4];
  uint8_t IPv4Gateway[4];
  uint8_t IPv6Source;
  uint8_t IPv6Address[16]; /* the interface's configured (first) address */
  uint8_t IPv6Prefix;
  uint8_t IPv6Gateway[16];
} NWExtIPCfg;

BMC_BEGIN_C

/* The management port's Ethernet settings.  Without /conf/netcfg.json the
   port runs with the kernel's defaults: MTU 1500 and no wake-on-LAN. */
BMC_EXPORT int nwGetNWExtEthCfg(NWExtEthCfg *cfg);

/* *up = 1 when the interface is enabled, 0 when it is not. */
BMC_EXPORT int nwGetNWInterfaceStatus(int if_index, int *up);

/* The IP configuration the interface runs with. */
BMC_EXPORT int nwGetNwActIPCfg(int if_index, NWExtIPCfg *cfg);

/* Applies cfg to the interface: the IPv4 source and, for a static source,
   address, netmask and gateway; with ipv6 non-zero the IPv6 part the same
   way (prefix instead of netmask), otherwise the IPv6 settings stay.  The
   settings are applied in that order; a refused one stops the rest. */
BMC_EXPORT int nwSetNWExtIPCfg(const NWExtIPCfg *cfg, int if_index, int ipv6);

/* The address of the DHCPv4 server of the interface's lease, the first word
   of /tmp/dhcp.<interface name>, into server (NETCFG_ADDRESS_TEXT_SIZE
   bytes).  -1 when the interface holds no lease (no file). */
BMC_EXPORT int nwGetDHCPServerIP(int if_index, char *server);

BMC_END_C

#ifdef __cplusplus
static_assert(sizeof(NWExtEthCfg) == 37);
static_assert(offsetof(NWExtEthCfg, Duplex) == 16);
static_assert(offsetof(NWExtEthCfg, AutoNegotiation) == 20);
static_assert(offsetof(NWExtEthCfg, MTU) == 25);
static_assert(offsetof(NWExtEthCfg, WoLCapability) == 29);
static_assert(offsetof(NWExtEthCfg, WoLEnabled) == 33);
static_assert(sizeof(NWExtIPCfg) == 47);
#endif

#endif /* NETCFG_H */
