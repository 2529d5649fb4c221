/*
 * libbmccmd: the BMC's LAN interfaces and channels — interface list, names,
 * enable state, bonding, MAC, PHY, VLAN, IPv4 and IPv6 configuration.
 *
 * Interfaces are known by an interface index (eth0, eth1, the bond), IP
 * settings by the IPMI LAN channel that an interface index maps to.  While
 * bonding is on, the bond interface carries the channel of the first
 * interface.  An unknown index or channel: 0xCC.
 */
#ifndef LIBBMCCMD_LAN_H
#define LIBBMCCMD_LAN_H

#include "libbmccmd/session.h"

#define LIBIPMI_MAX_LAN_INTERFACES 5
#define LIBIPMI_LAN_IFNAME_SIZE 16
#define LIBIPMI_MAX_IPV6_ADDRESSES 16

/* IP address sources. */
#define LIBIPMI_IP_SOURCE_STATIC 1
#define LIBIPMI_IP_SOURCE_DHCP 2

typedef struct LIBIPMI_PACKED BondStatus_T {
  uint8_t Enabled;   /* 1 when bonding is on */
  uint8_t BondIndex; /* interface index of the bond */
} BondStatus_T;
LIBIPMI_LAYOUT(BondStatus_T, 2);

/* Bond configuration (7 bytes).  The callers use byte 0 and write the rest
   back as read; its meaning is our own choice. */
typedef struct LIBIPMI_PACKED BondConfig_T {
  uint8_t Enable;       /* 0 */
  uint8_t BondIndex;    /* 1: interface index of the bond */
  uint8_t BondMode;     /* 2: Linux bonding mode (1 active-backup) */
  uint8_t Slaves;       /* 3: bit n set = interface index n is a member */
  uint16_t MiiInterval; /* 4: link monitoring interval, ms */
  uint8_t AutoConfig;   /* 6: 1 = members configured automatically */
} BondConfig_T;
LIBIPMI_LAYOUT(BondConfig_T, 7);
LIBIPMI_FIELD_AT(BondConfig_T, MiiInterval, 4);

/* PHY configuration (4 bytes); callers read the speed at byte 1, the other
   bytes are our own choice. */
typedef struct LIBIPMI_PACKED PhyConfig_T {
  uint8_t AutoNegotiation; /* 0: 1 on */
  uint16_t Speed;          /* 1: Mb/s (10, 100, 1000) */
  uint8_t Duplex;          /* 3: 1 full, 0 half */
} PhyConfig_T;
LIBIPMI_LAYOUT(PhyConfig_T, 4);
LIBIPMI_FIELD_AT(PhyConfig_T, Speed, 1);

/* All IPv6 addresses of a channel (273 bytes). */
typedef struct LIBIPMI_PACKED IPv6AddressBlock_T {
  uint8_t Address[LIBIPMI_MAX_IPV6_ADDRESSES][16];
  uint8_t Prefix[LIBIPMI_MAX_IPV6_ADDRESSES]; /* prefix length of each address */
  uint8_t Source;                             /* LIBIPMI_IP_SOURCE_* */
} IPv6AddressBlock_T;
LIBIPMI_LAYOUT(IPv6AddressBlock_T, 273);
LIBIPMI_FIELD_AT(IPv6AddressBlock_T, Prefix, 256);
LIBIPMI_FIELD_AT(IPv6AddressBlock_T, Source, 272);

BMC_BEGIN_C

/* Interfaces.  (LAN channel walk, Ethernet ports, TCP endpoints, alert
   destinations.) */
BMC_EXPORT int LIBIPMI_HL_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout);
/* The LAN interfaces apart from the bond: *count and up to
   LIBIPMI_MAX_LAN_INTERFACES indexes. */
BMC_EXPORT int LIBIPMI_HL_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes,
                                      int timeout);
BMC_EXPORT int LIBIPMI_HL_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel,
                                        int timeout);
/* The interface's name, NUL-terminated in LIBIPMI_LAN_IFNAME_SIZE bytes. */
BMC_EXPORT int LIBIPMI_HL_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout);

/* Enable state of an interface: 0 disabled, 1-3 enabled.  Disabling the
   last enabled interface while bonding is off: 0xD5.  (Ethernet ports.) */
BMC_EXPORT int LIBIPMI_HL_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable,
                                       int timeout);
BMC_EXPORT int LIBIPMI_HL_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable,
                                       int timeout);

/* Bonding; the 0 the callers pass to the get is the bond number (only bond
   0 exists).  A set that would enable a bond without members: 0xCC; one
   that would disable it while no other interface is enabled: 0xD5.
   (Ethernet ports.) */
BMC_EXPORT int LIBIPMI_HL_GetBondEnable(IPMISession *session, uint8_t bond_number,
                                        BondConfig_T *config, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetBondEnable(IPMISession *session, const BondConfig_T *config,
                                        int timeout);

/* Channel properties.  (Ethernet ports, LAN endpoints.) */
BMC_EXPORT int LIBIPMI_HL_GetMACAddress(IPMISession *session, uint8_t *mac, uint8_t channel,
                                        int timeout);
BMC_EXPORT int LIBIPMI_HL_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config,
                                       int timeout);
BMC_EXPORT int LIBIPMI_HL_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id,
                                        uint8_t *priority, uint8_t channel, int timeout);

/* IPv4 (4-byte addresses, network order).  A mask that is not contiguous:
   0xCC; a source other than static or DHCP: 0xCC.  Switching a channel to
   DHCP gives it the address, mask and gateway of its DHCP server's lease
   (zeros on a network without one); switching to static keeps the
   addresses the channel has.  (IP endpoints, IP configuration, DHCP, TCP
   endpoints.) */
BMC_EXPORT int LIBIPMI_HL_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel,
                                         int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv4Address(IPMISession *session, const uint8_t *address,
                                         uint8_t channel, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask,
                                         uint8_t channel, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway,
                                         uint8_t channel, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetIPv4Source(IPMISession *session, uint8_t *source, uint8_t channel,
                                        int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel,
                                        int timeout);
BMC_EXPORT int LIBIPMI_HL_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                            uint8_t *netmask, uint8_t *gateway, uint8_t channel,
                                            int timeout);

/* IPv6 (16-byte addresses).  The configured address is the channel's static
   or leased address ("::" when it has none); the block lists every address,
   the configured one first, then autoconfigured and link-local ones.
   Switching to DHCP replaces the static address with the DHCP server's
   lease; switching to static keeps the leased address as the static one.
   Setting an address or prefix sets the configured (static) address.  A
   prefix above 128: 0xCC. */
BMC_EXPORT int LIBIPMI_HL_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                            uint8_t *prefix, uint8_t *gateway, uint8_t channel,
                                            int timeout);
BMC_EXPORT int LIBIPMI_HL_GetAllIPv6Addresses(IPMISession *session, uint8_t channel,
                                              IPv6AddressBlock_T *block, uint8_t *count,
                                              int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel,
                                        int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv6Address(IPMISession *session, const uint8_t *address,
                                         uint8_t channel, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel,
                                        int timeout);
BMC_EXPORT int LIBIPMI_HL_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway,
                                         uint8_t channel, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_LAN_H */
