/*
 * libbmccmd: platform event filtering — the PEF table, the alert policy
 * table — and the LAN alert destinations of each LAN channel.
 *
 * PEF entries and alert policies are numbered from 1; so are the LAN
 * destinations of a channel (1 to LIBIPMI_MAX_LAN_DESTINATIONS).  A number
 * outside its table: 0xC9.
 */
#ifndef LIBBMCCMD_ALERTS_H
#define LIBBMCCMD_ALERTS_H

#include "libbmccmd/session.h"

#define LIBIPMI_PEF_TABLE_SIZE 40
#define LIBIPMI_ALERT_POLICY_TABLE_SIZE 20
#define LIBIPMI_MAX_LAN_DESTINATIONS 15

/* One event filter as the IPMI standard defines it (20 bytes). */
typedef struct LIBIPMI_PACKED PefFilterEntry_T {
  uint8_t FilterConfig;    /* bit 7 enabled */
  uint8_t EvtFilterAction; /* bit 0 alert */
  uint8_t AlertPolicyNum;
  uint8_t EventSeverity; /* 0x01 monitor ... 0x20 non-recoverable */
  uint8_t GenIDByte1;
  uint8_t GenIDByte2;
  uint8_t SensorType; /* 0xFF any */
  uint8_t SensorNum;  /* 0xFF any */
  uint8_t EventTrigger;
  uint16_t EventData1OffsetMask;
  uint8_t EventData1ANDMask;
  uint8_t EventData1Compare1;
  uint8_t EventData1Compare2;
  uint8_t EventData2ANDMask;
  uint8_t EventData2Compare1;
  uint8_t EventData2Compare2;
  uint8_t EventData3ANDMask;
  uint8_t EventData3Compare1;
  uint8_t EventData3Compare2;
} PefFilterEntry_T;
LIBIPMI_LAYOUT(PefFilterEntry_T, 20);
LIBIPMI_FIELD_AT(PefFilterEntry_T, SensorType, 6);
LIBIPMI_FIELD_AT(PefFilterEntry_T, SensorNum, 7);
LIBIPMI_FIELD_AT(PefFilterEntry_T, EventData1OffsetMask, 9);

/* One alert policy as the IPMI standard defines it (3 bytes). */
typedef struct LIBIPMI_PACKED AlertPolicyEntry_T {
  uint8_t Policy;      /* bits 7..4 policy number, bit 3 enabled, bits 2..0 policy */
  uint8_t ChannelDest; /* bits 7..4 channel, bits 3..0 destination selector */
  uint8_t AlertStringKey;
} AlertPolicyEntry_T;
LIBIPMI_LAYOUT(AlertPolicyEntry_T, 3);

/* LAN destination type entry (4 bytes). */
typedef struct LIBIPMI_PACKED LanDestType_T {
  uint8_t SetSelector; /* destination number; 0 = unused entry */
  uint8_t DestType;    /* bits 2..0: 0 PET trap, 6 e-mail; bit 7 acknowledged alert */
  uint8_t AckTimeout;  /* seconds */
  uint8_t Retries;
} LanDestType_T;
LIBIPMI_LAYOUT(LanDestType_T, 4);

/* LAN destination IPv4 address entry (13 bytes).  SetSelector is 0 while the
   destination has no IPv4 address. */
typedef struct LIBIPMI_PACKED LanDestAddr_T {
  uint8_t SetSelector;
  uint8_t AddrFormat;      /* 0: IPv4 and MAC */
  uint8_t GatewaySelector; /* 0 default gateway */
  uint8_t IPAddr[4];
  uint8_t MACAddr[6];
} LanDestAddr_T;
LIBIPMI_LAYOUT(LanDestAddr_T, 13);
LIBIPMI_FIELD_AT(LanDestAddr_T, IPAddr, 3);
LIBIPMI_FIELD_AT(LanDestAddr_T, MACAddr, 7);

/* LAN destination IPv6 address (19 bytes).  SetSelector is 0 while the
   destination has no IPv6 address. */
typedef struct LIBIPMI_PACKED LanDestV6Addr_T {
  uint8_t SetSelector;
  uint8_t AddrFormat; /* 1: IPv6 */
  uint8_t Reserved;
  uint8_t IPv6Addr[16];
} LanDestV6Addr_T;
LIBIPMI_LAYOUT(LanDestV6Addr_T, 19);
LIBIPMI_FIELD_AT(LanDestV6Addr_T, IPv6Addr, 3);

/* Address formats of the destination address setters. */
#define LIBIPMI_DEST_ADDR_IPV4 0
#define LIBIPMI_DEST_ADDR_IPV6 1

BMC_BEGIN_C

/* The whole PEF table (room for LIBIPMI_PEF_TABLE_SIZE entries) and its
   entry count; one entry by number.  (Indication filters.) */
BMC_EXPORT int LIBIPMI_HL_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count,
                                      int timeout);
BMC_EXPORT int LIBIPMI_HL_GetPEFEntry(IPMISession *session, uint8_t filter_number,
                                      PefFilterEntry_T *entry, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetPEFEntry(IPMISession *session, uint8_t filter_number,
                                      const PefFilterEntry_T *entry, int timeout);

/* The alert policy table (room for LIBIPMI_ALERT_POLICY_TABLE_SIZE entries)
   and one entry by number.  (Our own signatures: nothing calls them yet.) */
BMC_EXPORT int LIBIPMI_HL_GetAlertTable(IPMISession *session, AlertPolicyEntry_T *table,
                                        uint8_t *count, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                                          AlertPolicyEntry_T *entry, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                                          const AlertPolicyEntry_T *entry, int timeout);

/* Both destination tables of a channel (room for
   LIBIPMI_MAX_LAN_DESTINATIONS entries each) and their entry count.
   (Listener destinations.) */
BMC_EXPORT int LIBIPMI_HL_GetLANDestinationType_AddrTable(IPMISession *session,
                                                          LanDestType_T *types,
                                                          LanDestAddr_T *addresses, uint8_t *count,
                                                          uint8_t channel, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetLANDestinationV6Address(IPMISession *session, uint8_t channel,
                                                     uint8_t index, LanDestV6Addr_T *address,
                                                     int timeout);
/* Writes the whole type byte. */
BMC_EXPORT int LIBIPMI_HL_SetLANDestinationType(IPMISession *session, uint8_t channel,
                                                uint8_t index, uint8_t type, int timeout);
/* format must be LIBIPMI_DEST_ADDR_IPV4 (4 bytes) or _IPV6 (16 bytes); the
   other family's address stays as it is. */
BMC_EXPORT int LIBIPMI_HL_SetLANDestinationAddress(IPMISession *session, uint8_t channel,
                                                   uint8_t index, uint8_t format,
                                                   const uint8_t *address, int timeout);
BMC_EXPORT int LIBIPMI_HL_SetLANDestinationV6Address(IPMISession *session, uint8_t channel,
                                                     uint8_t index, uint8_t format,
                                                     const uint8_t *address, int timeout);

/* Single entries and the table size.  (Our own signatures.) */
BMC_EXPORT int LIBIPMI_HL_GetNumOfLANDestinationEntries(IPMISession *session, uint8_t channel,
                                                        uint8_t *count, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetLANDestinationType(IPMISession *session, uint8_t channel,
                                                uint8_t index, LanDestType_T *type, int timeout);
BMC_EXPORT int LIBIPMI_HL_GetLANDestinationAddress(IPMISession *session, uint8_t channel,
                                                   uint8_t index, LanDestAddr_T *address,
                                                   int timeout);

BMC_END_C

#endif /* LIBBMCCMD_ALERTS_H */
