/*
 * The class records of the network classes that cross a module (the IP
 * configuration service works on copies of an IP endpoint and of the
 * pending static settings) or appear in exported helpers, and those
 * helpers.  Each returns 0 on success and -1 on failure unless its comment
 * says otherwise.
 */
#ifndef NETWORK_NETWORKRECORDS_H
#define NETWORK_NETWORKRECORDS_H

#include <stdint.h>

#include "Utility.h"
#include "smashstore.h"

BMC_BEGIN_C

typedef struct IPProtocolEndpointRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char NameFormat[256];
  uint16_t ProtocolIFType;
  uint16_t EnabledState;
  uint16_t RequestedState;
  char ElementName[256];
  char IPv4Address[64];
  char IPv6Address[64];
  char SubnetMask[64];
  uint16_t IPv6AddressType;
  uint16_t IPv6SubnetPrefixLength;
  uint16_t AddressOrigin;
} IPProtocolEndpointRecord;

/* Appends one endpoint record for an address of an interface (version 4 or
   6) and, unless keys_only, fills it.  A failed allocation frees the array
   (*records NULL, *count 0). */
BMC_EXPORT int PH_CreateIPProtocolEndpointInstance(IPProtocolEndpointRecord **records, int *count,
                                                   const char *system_name,
                                                   const char *interface_name, int channel,
                                                   int address_origin, const char *address,
                                                   const char *mask, int prefix_length,
                                                   int keys_only, int ip_version);

typedef struct StaticIPAssignmentSettingDataRecord {
  char InstanceID[64];
  uint16_t AddressOrigin;
  char ElementName[256];
  char IPv4Address[64];
  char SubnetMask[64];
  char GatewayIPv4Address[64];
  char IPv6Address[64];
  int32_t IPv6AddressType;
  int32_t IPv6SubnetPrefixLength;
  char GatewayIPv6Address[64];
} StaticIPAssignmentSettingDataRecord;

/* The pending static configuration row: the default row (kept when one
   exists), and a whole new row (the store refuses it while a row exists,
   having no replacement in one step: delete the row first). */
BMC_EXPORT int InitializeStaticIPTable(DBHandle handle);
BMC_EXPORT int UpdateStaticIPTable(DBHandle handle, const char *ipv4_address, const char *mask,
                                   const char *gateway, const char *ipv6_address,
                                   int ipv6_address_type, int prefix_length,
                                   const char *ipv6_gateway);

/* The steps of ModifyInstance.  SIPASD_Modify_Condition collects the
   changed settable properties into changed (-1 when a listed property is
   not settable); unsettable changes without a property list go to message
   (512 bytes) as "Invalid Property(s): <names>".  SetProperty checks one
   changed property of the new instance, takes it into the record and
   stores the whole record in place of the row (the row put back when the
   new one cannot be stored); on a refusal the property's message goes to
   message. */
BMC_EXPORT int SIPASD_Modify_Condition(const CMPIInstance *new_instance,
                                       const CMPIInstance *current, const char **properties,
                                       DefaultList *changed, char *message);
BMC_EXPORT int SetProperty(DBHandle handle, const CMPIInstance *new_instance, const char *name,
                           StaticIPAssignmentSettingDataRecord *record, char *message);

/* The steps of ApplySettingToIPProtocolEndpoint, on the endpoint's keys and
   the pending static values; each sets the status when it fails. */
BMC_EXPORT int PH_ApplySettingToDHCPIP(const CMPIBroker *broker,
                                       const IPProtocolEndpointRecord *endpoint,
                                       CMPIStatus *status);
BMC_EXPORT int PH_ApplySettingToStaticIP(const CMPIBroker *broker,
                                         const IPProtocolEndpointRecord *endpoint,
                                         const StaticIPAssignmentSettingDataRecord *settings,
                                         CMPIStatus *status);
BMC_EXPORT int PH_ApplySettingToStaticIPv6(const CMPIBroker *broker,
                                           const IPProtocolEndpointRecord *endpoint,
                                           const StaticIPAssignmentSettingDataRecord *settings,
                                           CMPIStatus *status);
/* The whole method: answers ReturnValue 0 or 2 through the result (closed),
   the job as "Job" in out. */
BMC_EXPORT int PH_ApplySettingToIPProtocolEndpoint(const CMPIBroker *broker,
                                                   const CMPIResult *result,
                                                   const CMPIObjectPath *service,
                                                   const CMPIContext *context, const CMPIArgs *in,
                                                   CMPIArgs *out, CMPIStatus *status);

typedef struct DHCPProtocolEndpointRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char NameFormat[256];
  uint16_t ProtocolIFType;
  char OtherTypeDescription[256];
  uint16_t EnabledState;
  uint16_t RequestedState;
  char ElementName[256];
  uint16_t ClientState;
} DHCPProtocolEndpointRecord;

/* The DHCP client endpoints of every LAN interface (or of the bond). */
BMC_EXPORT int PH_Get_All_Lanchannels(DHCPProtocolEndpointRecord **records, int *count);
BMC_EXPORT int PH_Enum_All_DHCPProtocolEndpoint(DHCPProtocolEndpointRecord **records, int *count);
/* Appends and fills one endpoint; a failed allocation frees the array. */
BMC_EXPORT int PH_CreateDHCPProtocolEndpointInstances(DHCPProtocolEndpointRecord **records,
                                                      int *count, int address_source,
                                                      const char *interface_name,
                                                      int interface_index, int channel,
                                                      int ip_version);
/* -1 when the BMC's name cannot be read. */
BMC_EXPORT int PH_Fill_DHCPProtocolEndpoint(DHCPProtocolEndpointRecord *record, int address_source,
                                            const char *interface_name, int interface_index,
                                            int channel, int ip_version);

/* ---- DNS client ------------------------------------------------------------ */

/* 0 when each of the first length characters of text is a letter, a digit,
   '-' or '_' (an empty or NULL text is valid), -1 otherwise. */
BMC_EXPORT int IsValidHostname(const char *text, int length);

/* The first step of ModifyInstance of the DNS settings: collects the
   changed settable properties into changed.  -1 when the property list
   names a property that is not settable; without a list, changed
   properties that are not settable are named in message (1100 bytes) as
   "Invalid property: <names>" (general settings) or "Invalid property(s):
   <names>" (DNS settings) and the answer stays 0. */
#define DNS_MODIFY_MESSAGE_SIZE 1100
BMC_EXPORT int PH_Modify_DNSGeneralSettingData_Condition(const CMPIInstance *new_instance,
                                                         const CMPIInstance *current,
                                                         const char **properties,
                                                         DefaultList *changed, char *message);
BMC_EXPORT int PH_Modify_DNSSettingData_Condition(const CMPIInstance *new_instance,
                                                  const CMPIInstance *current,
                                                  const char **properties, DefaultList *changed,
                                                  char *message);

/* ---- remote service access points ------------------------------------------ */

/* One remote service the BMC uses, before it becomes a class record. */
typedef struct AccessPointEntry {
  char Name[256];
  char AccessInfo[256];
  char ElementName[256];
  char OtherAccessContext[256];
  int32_t AccessContext;
} AccessPointEntry;

typedef struct RemoteServiceAccessPointRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  uint16_t AccessContext;
  char OtherAccessContext[256];
  char AccessInfo[256];
  uint16_t InfoFormat;
  char ElementName[256];
} RemoteServiceAccessPointRecord;

/* Every remote service as a record appended to the array (-1 when a source
   fails or memory runs out). */
BMC_EXPORT int PH_Enum_All_RemoteServiceAccessPoint(RemoteServiceAccessPointRecord **records,
                                                    int *count);
/* The record of one entry; -1 for an entry without a Name or when the
   BMC's name cannot be read. */
BMC_EXPORT int PH_Fill_RemoteServiceAccessPoint(RemoteServiceAccessPointRecord *record,
                                                const AccessPointEntry *entry);

/* ---- TCP endpoints ----------------------------------------------------------- */

typedef struct TCPProtocolEndpointRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char NameFormat[64];
  char ElementName[64];
  uint16_t ProtocolIFType;
  uint32_t PortNumber;
  uint16_t EnabledState;
} TCPProtocolEndpointRecord;

/* Describes an endpoint by its Name (which the keys already hold) and
   port: type, number, state, name format and element name. */
BMC_EXPORT void PH_Fill_TCPProtocolEndpoint(TCPProtocolEndpointRecord *record, uint32_t port);

/* The BMC's own addresses as a list of 128-byte texts (IPv4 dotted, IPv6
   compressed; 0.0.0.0, :: and ::1 left out) and its count.  The list
   belongs to the caller, who frees it with PH_FreeIPList.  -1 (the list
   freed) when the BMC cannot be asked or memory runs out. */
BMC_EXPORT int PH_RetrieveAllIPAddressesFromIPMI(char ***list, int *count);
/* Appends a copy of text (at most 127 characters).  -1 for a missing or
   empty text (the list stays as it was), or when the list cannot grow: the
   whole list is then freed, NULL with a count of 0. */
BMC_EXPORT int PH_AddIPtoList(char ***list, int *count, const char *text);
/* Frees every text and the array; the list becomes NULL and the count 0. */
BMC_EXPORT void PH_FreeIPList(char ***list, int *count);

BMC_END_C

#endif /* NETWORK_NETWORKRECORDS_H */
