/*
 * libbmccmd: the BMC's DNS client — where its server addresses, domain name
 * and host name come from, the names themselves, dynamic registration, and
 * a restart that applies them.
 *
 * The callers fix the byte they test in each record; the other bytes are our
 * own choice, and every set keeps what it is given so that a get returns it,
 * except for what DHCP supplies: while a setting takes its values from DHCP,
 * the servers, the domain name (and its length) or the host name read are
 * those the DHCP leases of the named LAN interface hand out (the IPv4 lease
 * first, or the IPv6 lease with priority 2), and none while that interface
 * runs no DHCP.  A setting that takes its values from DHCP must name a LAN
 * interface and priority 1 or 2 (0xCC otherwise).
 */
#ifndef LIBBMCCMD_DNS_H
#define LIBBMCCMD_DNS_H

#include "libbmccmd/session.h"

#define LIBIPMI_DNS_SERVERS 3
#define LIBIPMI_DNS_DOMAIN_NAME_SIZE 256
#define LIBIPMI_DNS_DOMAIN_BLOCK_SIZE 64
#define LIBIPMI_DNS_DOMAIN_BLOCKS 4
#define LIBIPMI_DNS_HOST_NAME_SIZE 64

/* Where the server addresses come from (3 bytes). */
typedef struct LIBIPMI_PACKED DNSSetting_T {
  uint8_t DHCPEnable;     /* 0: 0 set explicitly, non-zero from DHCP */
  uint8_t DHCPInterface;  /* 1: interface index whose DHCP lease supplies them */
  uint8_t DHCPIPPriority; /* 2: 1 IPv4 lease first, 2 IPv6 lease first */
} DNSSetting_T;
LIBIPMI_LAYOUT(DNSSetting_T, 3);

/* Where the domain name comes from (4 bytes). */
typedef struct LIBIPMI_PACKED DNSDomainSetting_T {
  uint8_t DHCPEnable;     /* 0: 0 set explicitly, non-zero from DHCP */
  uint8_t DHCPInterface;  /* 1 */
  uint8_t DHCPIPPriority; /* 2 */
  uint8_t DomainNameLen;  /* 3: length of the domain name in use */
} DNSDomainSetting_T;
LIBIPMI_LAYOUT(DNSDomainSetting_T, 4);

/* The host name (66 bytes); a length above 63 is refused (0xCC).  The
   DHCP choices of the DNS setting name the leases an automatic host name
   comes from; without a leased name the name set stays. */
typedef struct LIBIPMI_PACKED DNSHostSetting_T {
  uint8_t HostSetting;                       /* 0: 0 set explicitly, non-zero automatic (DHCP) */
  uint8_t HostNameLen;                       /* 1 */
  char HostName[LIBIPMI_DNS_HOST_NAME_SIZE]; /* 2: NUL-terminated */
} DNSHostSetting_T;
LIBIPMI_LAYOUT(DNSHostSetting_T, 66);
LIBIPMI_FIELD_AT(DNSHostSetting_T, HostName, 2);

/* Dynamic DNS registration per LAN interface index 0-2 (1 = register). */
typedef struct LIBIPMI_PACKED DNSRegister_T {
  uint8_t RegisterBMC[3];
} DNSRegister_T;
LIBIPMI_LAYOUT(DNSRegister_T, 3);

BMC_BEGIN_C

/* The source records.  (DNS classes, through the base hooks, which add the
   time-out 500.) */
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSSetting(IPMISession *session, DNSSetting_T *setting,
                                           int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSSetting(IPMISession *session, const DNSSetting_T *setting,
                                           int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting,
                                                 int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSDomainSetting(IPMISession *session,
                                                 const DNSDomainSetting_T *setting, int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting,
                                               int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSHostSetting(IPMISession *session,
                                               const DNSHostSetting_T *setting, int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSRegister(IPMISession *session, DNSRegister_T *reg, int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSRegister(IPMISession *session, const DNSRegister_T *reg,
                                            int timeout);

/* Server address index 1-3: 16 bytes of address, *length 4 (IPv4, first
   four bytes) or 16 (IPv6).  A set takes 4 or 16 bytes by its length (any
   other length or index: 0xCC). */
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address,
                                             uint8_t *length, int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSIPAddress(IPMISession *session, uint8_t index,
                                             const uint8_t *address, uint8_t length, int timeout);

/* Block 1-4 of the 256-byte domain name: 64 bytes each, copied as they
   stand (the name is NUL-padded; its last byte is always NUL). */
BMC_EXPORT int LIBIPMI_HL_ZOQGetDNSDomainName(IPMISession *session, uint8_t block, char *name,
                                              int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSDomainName(IPMISession *session, uint8_t block, const char *name,
                                              int timeout);

/* Restarts the DNS client with the settings made. */
BMC_EXPORT int LIBIPMI_HL_ZOQSetDNSRestart(IPMISession *session, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_DNS_H */
