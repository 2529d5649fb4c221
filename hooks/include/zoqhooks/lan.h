/* Base hooks: the BMC's LAN interfaces and channels and their IPv4 and
   IPv6 settings.  Each forwards to the libbmccmd function named beside it;
   channels the callers hold as wider integers are narrowed where said. */
#ifndef ZOQHOOKS_LAN_H
#define ZOQHOOKS_LAN_H

#include "libbmccmd.h"

/* Reads and changes the BMC's network interfaces over an IPMI session. The interface calls work
   with a LAN index or a bond, and ZOQ_GetChannelNum leads from an index to the channel number that
   the property, IPv4 and IPv6 calls take. Address, mask or prefix, gateway and source have
   separate setters, while the NetworkCfg getters return them together. */
BMC_BEGIN_C

/* ---- interfaces: LIBIPMI_HL_<Name> ------------------------------------- */

BMC_EXPORT int ZOQ_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout);
BMC_EXPORT int ZOQ_GetBondEnable(IPMISession *session, uint8_t bond_number, BondConfig_T *config,
                                 int timeout);
/* Takes no bond number, unlike the getter, so whatever identifies the bond has to be inside the
   configuration. */
BMC_EXPORT int ZOQ_SetBondEnable(IPMISession *session, const BondConfig_T *config, int timeout);
/* Fills two outputs, and no capacity is passed for the indexes, so the caller must provide enough
   room beforehand. */
BMC_EXPORT int ZOQ_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes, int timeout);
BMC_EXPORT int ZOQ_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel,
                                 int timeout);
/* The name buffer comes without a size, so it must be large enough for the longest name the
   command can return. */
BMC_EXPORT int ZOQ_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout);
BMC_EXPORT int ZOQ_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable, int timeout);
/* Index and enable are both bytes and swap unnoticed: for interface 1, (1, 0) disables it, while
   (0, 1) addresses interface 0. */
BMC_EXPORT int ZOQ_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable, int timeout);

/* ---- channel properties ------------------------------------------------ */

/* LIBIPMI_HL_GetMACAddress. */
BMC_EXPORT int ZOQ_Get_MACAddress(IPMISession *session, uint8_t *mac, uint8_t channel, int timeout);
/* LIBIPMI_HL_GetPHYConfig. */
BMC_EXPORT int ZOQ_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config,
                                int timeout);
/* LIBIPMI_HL_GetVlanStatus with the channel passed as its low byte. */
BMC_EXPORT int ZOQ_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id,
                                 uint8_t *priority, int channel, int timeout);

/* ---- IPv4: LIBIPMI_HL_<Name> ------------------------------------------- */

BMC_EXPORT int ZOQ_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel,
                                  int timeout);
/* The address comes before the channel, the reverse of the LAN destination hooks in alerts.h,
   where channel and index come first. */
BMC_EXPORT int ZOQ_SetIPv4Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                                  int timeout);
BMC_EXPORT int ZOQ_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask, uint8_t channel,
                                  int timeout);
BMC_EXPORT int ZOQ_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                                  int timeout);
BMC_EXPORT int ZOQ_GetIPv4Source(IPMISession *session, uint8_t *source, uint8_t channel,
                                 int timeout);
/* Takes the source by value where the getter fills a pointer. Source and channel are both bytes,
   so swapping 2 and 1 would compile and set source 1 on channel 2. */
BMC_EXPORT int ZOQ_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel,
                                 int timeout);
/* LIBIPMI_HL_GetIPv4NetworkCfg with the channel passed as its low byte. */
BMC_EXPORT int ZOQ_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                     uint8_t *netmask, uint8_t *gateway, int channel, int timeout);

/* ---- IPv6 ---------------------------------------------------------------- */

/* LIBIPMI_HL_GetIPv6NetworkCfg with the channel passed as its low byte. */
BMC_EXPORT int ZOQ_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                     uint8_t *prefix, uint8_t *gateway, int channel, int timeout);
/* LIBIPMI_HL_<Name>. */
BMC_EXPORT int ZOQ_GetAllIPv6Addresses(IPMISession *session, uint8_t channel,
                                       IPv6AddressBlock_T *block, uint8_t *count, int timeout);
BMC_EXPORT int ZOQ_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel,
                                 int timeout);
BMC_EXPORT int ZOQ_SetIPv6Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                                  int timeout);
/* The prefix is a single byte passed by value, whereas the IPv4 mask is passed as a pointer to its
   bytes. Prefix and channel can be swapped without a compiler message. */
BMC_EXPORT int ZOQ_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel,
                                 int timeout);
BMC_EXPORT int ZOQ_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                                  int timeout);

BMC_END_C

#endif /* ZOQHOOKS_LAN_H */
