/*
 * libcimhookgate: the hook entry points CIM_<Name> that the class providers
 * call, and Get_Function_Pointer, which fills the provider core's hook
 * table.
 *
 * Each CIM_<Name> does what the base hook ZOQ_<Name> of libCIMZOQHooks
 * does, with the same arguments and result: the gate forwards the call.
 * The gate offers the 99 hooks the providers call; the other base hooks are
 * reached only through the hook table.
 *
 * The hook table has HOOKGATE_SLOTS slots, one per base hook in the order
 * of enum HookGateSlot (the order of libCIMZOQHooks's export list), and a
 * last slot that stays NULL.  A slot holds the gate's CIM_<Name> where the
 * gate has one, and the base hook ZOQ_<Name> itself otherwise.
 */
#ifndef HOOKGATE_H
#define HOOKGATE_H

#include "bmc/export.h"
#include "zoqhooks.h"

/* Everything between this and the matching end macro has to stay valid C as well as C++, so no
   overloads, references or default arguments can be used in these declarations. */
BMC_BEGIN_C

#define HOOKGATE_SLOTS 129

enum HookGateSlot {
  /* IPMI sessions */
  HOOKGATE_SLOT_Create_IPMI20_Session = 0,
  /* Only the first enumerator has an explicit value and the rest count up by one, which makes this
     slot 1. Inserting or moving a name shifts each later slot, and a core built with the old
     numbers would then call the wrong function through an untyped pointer. */
  HOOKGATE_SLOT_Close_Session,
  /* identity, host power, chassis, boot flags */
  HOOKGATE_SLOT_PowerUp,
  /* Slots 2 to 7, from PowerUp to DiagnosticInt, hold hooks with one common signature. Exchanging
     two of them still compiles and still calls cleanly, with the wrong effect on the host, so
     compare the names by eye when editing here. */
  HOOKGATE_SLOT_SoftOff,
  HOOKGATE_SLOT_PowerOff,
  HOOKGATE_SLOT_PowerCycle,
  HOOKGATE_SLOT_HardReset,
  HOOKGATE_SLOT_DiagnosticInt,
  HOOKGATE_SLOT_GetDeviceID,
  HOOKGATE_SLOT_IPMI_GetDeviceID,
  HOOKGATE_SLOT_GetChassisStatus,
  HOOKGATE_SLOT_GetSystemBootOptions_BootFlags,
  HOOKGATE_SLOT_SetSystemBootOptions_BootFlags,
  /* Slot 13 has no CIM_ counterpart below, so the table carries the base hook. Giving the gate
     such a function takes three edits: the declaration, its forwarding body and the assignment in
     Get_Function_Pointer. */
  HOOKGATE_SLOT_GetFRUData,
  /* IPMI users */
  HOOKGATE_SLOT_GetMaxNumUsers,
  HOOKGATE_SLOT_GetUser,
  HOOKGATE_SLOT_GetUserAccess,
  /* AddUser, slot 17, is the one user hook that goes straight to the base library; the other five
     in this group pass through the gate. */
  HOOKGATE_SLOT_AddUser,
  HOOKGATE_SLOT_ModUser,
  HOOKGATE_SLOT_DelUser,
  /* SEL */
  HOOKGATE_SLOT_GetNumOfSELEntries,
  HOOKGATE_SLOT_GetMaxPossibleSELEntries,
  HOOKGATE_SLOT_GetSELPolicy,
  HOOKGATE_SLOT_ClearSEL,
  /* From here to GetSDRRepositoryAllocInfo, slots 24 to 29, the entries are base hooks. The four
     SEL slots before them, 20 to 23, belong to the gate, so the group is split in the middle. */
  HOOKGATE_SLOT_GetSELInfo,
  HOOKGATE_SLOT_GetSELEntry,
  HOOKGATE_SLOT_GetAllSELEntries,
  HOOKGATE_SLOT_GetCompleteSDR,
  HOOKGATE_SLOT_GetSDRRepositoryInfo,
  HOOKGATE_SLOT_GetSDRRepositoryAllocInfo,
  /* sensors and redundancy */
  HOOKGATE_SLOT_GetSensorReading,
  HOOKGATE_SLOT_GetSensorEventStatus,
  HOOKGATE_SLOT_FailOver_RedundancySet,
  /* LAN interfaces, channels, IPv4 and IPv6 */
  HOOKGATE_SLOT_IsBondEnabled,
  /* Not a duplicate of IsBondEnabled: that hook takes a BondStatus_T and no bond number, while
     this one takes a bond number and a BondConfig_T. The two slots need different function types
     when called. */
  HOOKGATE_SLOT_GetBondEnable,
  HOOKGATE_SLOT_SetBondEnable,
  HOOKGATE_SLOT_GetLANCount,
  HOOKGATE_SLOT_GetChannelNum,
  HOOKGATE_SLOT_GetLANIndex,
  HOOKGATE_SLOT_GetLANEnable,
  HOOKGATE_SLOT_SetLANEnable,
  HOOKGATE_SLOT_Get_MACAddress,
  HOOKGATE_SLOT_GetPHYConfig,
  HOOKGATE_SLOT_GetVlanStatus,
  HOOKGATE_SLOT_GetIPv4Address,
  HOOKGATE_SLOT_SetIPv4Address,
  HOOKGATE_SLOT_SetIPv4NetMask,
  HOOKGATE_SLOT_SetIPv4Gateway,
  /* Slot 48 is a base hook although its setter, slot 49, is a gate function. A provider that wants
     the source through the gate can use CIM_GetIPv4NetworkCfg, which has a source output among its
     arguments. */
  HOOKGATE_SLOT_GetIPv4Source,
  HOOKGATE_SLOT_SetIPv4Source,
  HOOKGATE_SLOT_GetIPv4NetworkCfg,
  HOOKGATE_SLOT_GetIPv6NetworkCfg,
  HOOKGATE_SLOT_GetAllIPv6Addresses,
  HOOKGATE_SLOT_SetIPv6Source,
  HOOKGATE_SLOT_SetIPv6Address,
  HOOKGATE_SLOT_SetIPv6Prefix,
  HOOKGATE_SLOT_SetIPv6Gateway,
  /* event filters and LAN destinations */
  HOOKGATE_SLOT_GetPEFTable,
  HOOKGATE_SLOT_GetPEFEntry,
  HOOKGATE_SLOT_SetPEFEntry,
  /* The three alert slots, 60 to 62, are base hooks set between gate functions for the event
     filters and the LAN destinations. */
  HOOKGATE_SLOT_GetAlertTable,
  HOOKGATE_SLOT_GetAnAlertEntry,
  HOOKGATE_SLOT_SetAnAlertEntry,
  HOOKGATE_SLOT_GetLANDestinationType_AddrTable,
  HOOKGATE_SLOT_GetLANDestinationV6Address,
  /* Slots 65 to 67 are base hooks. Through the gate, type and address are read together with
     CIM_GetLANDestinationType_AddrTable, which has a count output too. */
  HOOKGATE_SLOT_GetLANDestinationType,
  HOOKGATE_SLOT_GetLANDestinationAddress,
  HOOKGATE_SLOT_GetNumOfLANDestinationEntries,
  HOOKGATE_SLOT_SetLANDestinationType,
  HOOKGATE_SLOT_SetLANDestinationAddress,
  HOOKGATE_SLOT_SetLANDestinationV6Address,
  /* e-mail alerting */
  HOOKGATE_SLOT_ZOQGetUserEmail,
  HOOKGATE_SLOT_ZOQGetEmailDest,
  HOOKGATE_SLOT_ZOQSetEmailDest,
  HOOKGATE_SLOT_ZOQGetSMTPInfo,
  HOOKGATE_SLOT_ZOQGetSMTP2Info,
  HOOKGATE_SLOT_ZOQGetSMTPServerInfo,
  HOOKGATE_SLOT_ZOQGetSMTPServer2Info,
  HOOKGATE_SLOT_ZOQGetSMTPServerInfoIPv6,
  HOOKGATE_SLOT_ZOQGetSMTPServer2InfoIPv6,
  /* DNS client */
  HOOKGATE_SLOT_GetDNSSetting,
  HOOKGATE_SLOT_SetDNSSetting,
  HOOKGATE_SLOT_GetDNSDomainSetting,
  HOOKGATE_SLOT_SetDNSDomainSetting,
  HOOKGATE_SLOT_GetDNSHostSetting,
  HOOKGATE_SLOT_SetDNSHostSetting,
  HOOKGATE_SLOT_GetDNSRegister,
  /* Slot 87 holds the base hook while its getter in slot 86 holds a gate function, so do not infer
     one half of a get and set pair from the other. */
  HOOKGATE_SLOT_SetDNSRegister,
  HOOKGATE_SLOT_GetDNSIPAddress,
  HOOKGATE_SLOT_SetDNSIPAddress,
  HOOKGATE_SLOT_SetDNSRestart,
  HOOKGATE_SLOT_GetDNSDomainName,
  HOOKGATE_SLOT_SetDNSDomainName,
  /* service configuration and time zone */
  HOOKGATE_SLOT_GetServiceConf,
  HOOKGATE_SLOT_SetServiceConf,
  HOOKGATE_SLOT_GetUnmaskedServiceConfValue,
  HOOKGATE_SLOT_SetTimeZone,
  /* firmware images and update */
  HOOKGATE_SLOT_IsDualImageSupport,
  /* The boot selector is split the opposite way from the DNS register pair: the getter here, slot
     98, is the base hook and the setter, slot 99, is the gate's. */
  HOOKGATE_SLOT_GetDualImageFWBootSelector,
  HOOKGATE_SLOT_SetDualImageFWBootSelector,
  /* A run of five base hooks starts here, slots 100 to 104, ending with GetDualImageGetFWVersion.
     The gate takes over again at GetIMGFWInfo, slot 105. */
  HOOKGATE_SLOT_GetDualImageFWUploadSelector,
  HOOKGATE_SLOT_SetDualImageFWUploadSelector,
  HOOKGATE_SLOT_GetDualImageRebootStatus,
  HOOKGATE_SLOT_GetDualImageCurActiveImg,
  HOOKGATE_SLOT_GetDualImageGetFWVersion,
  HOOKGATE_SLOT_GetIMGFWInfo,
  HOOKGATE_SLOT_Prepare_FlashArea,
  HOOKGATE_SLOT_Verify_FirmwareImage,
  HOOKGATE_SLOT_Start_ImageFlash,
  HOOKGATE_SLOT_Restart_DeviceWithNewFirmware,
  /* virtual media */
  HOOKGATE_SLOT_GetVMediaCfg,
  HOOKGATE_SLOT_SetVMediaCfg,
  HOOKGATE_SLOT_GetLMediaCfg,
  HOOKGATE_SLOT_DeleteLMediaImage,
  HOOKGATE_SLOT_SetRMediaCfg,
  HOOKGATE_SLOT_GetRMediaCfg,
  /* processors and memory */
  HOOKGATE_SLOT_GetProcessorInfo,
  HOOKGATE_SLOT_GetAllMemoryModuleInfo,
  HOOKGATE_SLOT_GetMemoryInfo,
  /* network configuration and TCP ports */
  HOOKGATE_SLOT_GetNWExtEthCfg,
  /* Slots 120 to 123 are base hooks, so of the four network configuration hooks that follow
     GetNWExtEthCfg none can be called by a CIM_ name. */
  HOOKGATE_SLOT_GetNWInterfaceStatus,
  HOOKGATE_SLOT_GetNwActIPCfg,
  HOOKGATE_SLOT_GetDHCPServerIP,
  HOOKGATE_SLOT_SetNWExtIPCfg,
  HOOKGATE_SLOT_GetPortFromNetstat,
  HOOKGATE_SLOT_IsConnectionEstablished,
  HOOKGATE_SLOT_TCPGetPortByName,
  HOOKGATE_SLOT_TCPGetPortsList,
  /* This index equals HOOKGATE_SLOTS - 1, but the macro is written separately and does not follow
     the enum. A hook added just before it moves it to 129, and HOOKGATE_SLOTS must then become
     130. Arrays passed to Get_Function_Pointer have to grow with it, because the fill writes up to
     and including this index. */
  HOOKGATE_SLOT_UNUSED /* 128: always NULL */
};

/* Fills the HOOKGATE_SLOTS slots of table as enum HookGateSlot orders them. */
BMC_EXPORT void Get_Function_Pointer(void **table);

/* ---- IPMI sessions --------------------------------------------------------- */

BMC_EXPORT int CIM_Create_IPMI20_Session(IPMISession *session, const char *host, uint16_t port,
                                         const char *user_name, const char *password,
                                         uint8_t number_c, int reserved7, int reserved8,
                                         uint8_t *privilege, uint8_t number_e, uint8_t number_a,
                                         uint8_t number_b, int reserved13, int reserved14,
                                         int timeout);
/* Takes no timeout, unlike the hooks of the next group. A caller that fetches it from slot 1 must
   cast to this exact type, since the table keeps no record of signatures. */
BMC_EXPORT int CIM_Close_Session(IPMISession *session);

/* ---- identity, host power, chassis, boot flags ----------------------------- */

BMC_EXPORT int CIM_PowerUp(IPMISession *session, int timeout);
BMC_EXPORT int CIM_SoftOff(IPMISession *session, int timeout);
BMC_EXPORT int CIM_PowerOff(IPMISession *session, int timeout);
BMC_EXPORT int CIM_PowerCycle(IPMISession *session, int timeout);
BMC_EXPORT int CIM_HardReset(IPMISession *session, int timeout);
BMC_EXPORT int CIM_DiagnosticInt(IPMISession *session, int timeout);
/* The text buffer comes without a length, so the caller has to provide as much room as the base
   hook may write. CIM_IPMI_GetDeviceID differs in taking a typed response structure instead of
   text. */
BMC_EXPORT int CIM_GetDeviceID(IPMISession *session, char *text, int timeout);
BMC_EXPORT int CIM_IPMI_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout);
/* Here the timeout comes before the output pointer, against the usual order in this header where
   it is last. Keep it so: the slot is called through a cast pointer, and a reordered signature
   would put the values in the wrong arguments unnoticed. */
BMC_EXPORT int CIM_GetChassisStatus(IPMISession *session, int timeout, ChassisStatus_T *status);
BMC_EXPORT int CIM_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags,
                                                  int timeout);
/* The flags are passed as bare bytes with no length, in both directions. Only the setter takes
   them as const, so a caller's constant flag bytes can be handed to it without a cast. */
BMC_EXPORT int CIM_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags,
                                                  int timeout);

/* ---- IPMI users ------------------------------------------------------------ */

BMC_EXPORT int CIM_GetMaxNumUsers(IPMISession *session, uint8_t *max_users, int timeout);
/* Both request and response are plain pointers, so even the request has to be a modifiable object.
   CIM_GetUserAccess follows the same pattern with its own pair of structures. */
BMC_EXPORT int CIM_GetUser(IPMISession *session, GetUserNameReq_T *request,
                           GetUserNameRes_T *response, int timeout);
BMC_EXPORT int CIM_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                                 GetUserAccessRes_T *response, int timeout);
/* The last six arguments, from privilege to timeout, are adjacent ints, and user_id and
   set_password are adjacent bytes. The compiler accepts them in any order, so check each call
   against the parameter names. */
BMC_EXPORT int CIM_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password,
                           const char *user_name, const char *password, int privilege,
                           int privilege2, int enable, int set_name, int new_user, int timeout);
BMC_EXPORT int CIM_DelUser(IPMISession *session, uint8_t user_id, int timeout);

/* ---- SEL ------------------------------------------------------------------- */

BMC_EXPORT int CIM_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout);
/* SEL counts are 16 bits wide, while CIM_GetMaxNumUsers and CIM_GetSELPolicy write a single byte.
   Passing the address of a narrower variable through a cast would let the hook write past it. */
BMC_EXPORT int CIM_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max_entries,
                                            int timeout);
BMC_EXPORT int CIM_GetSELPolicy(IPMISession *session, uint8_t *policy, int timeout);
BMC_EXPORT int CIM_ClearSEL(IPMISession *session, int timeout);

/* ---- sensors and redundancy ------------------------------------------------ */

BMC_EXPORT int CIM_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                                    GetSensorReadingRes_T *response, int timeout);
/* Takes any arguments and ignores them, as the base hook does. */
#ifdef __cplusplus
BMC_EXPORT int CIM_FailOver_RedundancySet(...);
#else
/* A parameter list made only of an ellipsis is not valid in C before C23, hence the two forms. In
   those C versions empty parentheses leave the arguments unspecified, so callers may still pass
   some; in C++ the same spelling would mean that none are accepted. */
BMC_EXPORT int CIM_FailOver_RedundancySet();
#endif

/* ---- LAN interfaces, channels, IPv4 and IPv6 ------------------------------- */

BMC_EXPORT int CIM_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout);
BMC_EXPORT int CIM_GetBondEnable(IPMISession *session, uint8_t bond_number, BondConfig_T *config,
                                 int timeout);
BMC_EXPORT int CIM_SetBondEnable(IPMISession *session, const BondConfig_T *config, int timeout);
/* The outputs count and indexes are both uint8_t pointers, one to a single byte and the other to a
   list. Swapping them compiles, and no capacity is passed for the list, so its size is the
   caller's responsibility. */
BMC_EXPORT int CIM_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes, int timeout);
BMC_EXPORT int CIM_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel,
                                 int timeout);
/* Despite its name, this hook takes the index as input, by value, and has a writable text buffer
   as its output. The buffer's size is not passed. */
BMC_EXPORT int CIM_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout);
BMC_EXPORT int CIM_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable, int timeout);
BMC_EXPORT int CIM_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable, int timeout);
/* The position of the channel varies: it follows the data pointer here and in the IPv4 hooks, but
   precedes it in CIM_GetPHYConfig and CIM_GetChannelNum has no channel input at all, only an
   index. */
BMC_EXPORT int CIM_Get_MACAddress(IPMISession *session, uint8_t *mac, uint8_t channel, int timeout);
BMC_EXPORT int CIM_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config,
                                int timeout);
/* Three separate outputs of different widths: the VLAN ID is 16 bits because the 12-bit IDs of
   IEEE 802.1Q, up to 4095, do not fit in a byte. The channel is an int in this hook and a uint8_t
   in its neighbours. */
BMC_EXPORT int CIM_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id,
                                 uint8_t *priority, int channel, int timeout);
BMC_EXPORT int CIM_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel,
                                  int timeout);
BMC_EXPORT int CIM_SetIPv4Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                                  int timeout);
/* The IPv4 mask is passed as a pointer to bytes, where CIM_SetIPv6Prefix takes a number by value.
   A 24-bit IPv4 network thus goes in as the bytes 255, 255, 255, 0, and a 64-bit IPv6 prefix as
   the value 64. */
BMC_EXPORT int CIM_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask, uint8_t channel,
                                  int timeout);
BMC_EXPORT int CIM_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                                  int timeout);
BMC_EXPORT int CIM_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel,
                                 int timeout);
BMC_EXPORT int CIM_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                     uint8_t *netmask, uint8_t *gateway, int channel, int timeout);
/* Its function type is identical to that of CIM_GetIPv4NetworkCfg, so the compiler cannot tell
   slots 50 and 51 apart. The buffers must differ, though: an IPv6 address takes 16 bytes where an
   IPv4 address takes 4. */
BMC_EXPORT int CIM_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                     uint8_t *prefix, uint8_t *gateway, int channel, int timeout);
BMC_EXPORT int CIM_GetAllIPv6Addresses(IPMISession *session, uint8_t channel,
                                       IPv6AddressBlock_T *block, uint8_t *count, int timeout);
BMC_EXPORT int CIM_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel,
                                 int timeout);
BMC_EXPORT int CIM_SetIPv6Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                                  int timeout);
BMC_EXPORT int CIM_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel,
                                 int timeout);
BMC_EXPORT int CIM_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                                  int timeout);

/* ---- event filters and LAN destinations ------------------------------------ */

BMC_EXPORT int CIM_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count,
                               int timeout);
BMC_EXPORT int CIM_GetPEFEntry(IPMISession *session, uint8_t filter_number, PefFilterEntry_T *entry,
                               int timeout);
BMC_EXPORT int CIM_SetPEFEntry(IPMISession *session, uint8_t filter_number,
                               const PefFilterEntry_T *entry, int timeout);
/* One count serves both the types and the addresses, which are returned through two separate
   pointers. Neither has a capacity argument, so both buffers must be large enough before the call. */
BMC_EXPORT int CIM_GetLANDestinationType_AddrTable(IPMISession *session, LanDestType_T *types,
                                                   LanDestAddr_T *addresses, uint8_t *count,
                                                   int channel, int timeout);
BMC_EXPORT int CIM_GetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                              LanDestV6Addr_T *address, int timeout);
/* LAN destination hooks take channel and then index, both uint8_t, so a swapped pair goes
   unnoticed. The e-mail destination hooks put index first and the channel, as an int, near the
   end. */
BMC_EXPORT int CIM_SetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                                         uint8_t type, int timeout);
BMC_EXPORT int CIM_SetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                            uint8_t format, const uint8_t *address, int timeout);
/* Has the same function type as CIM_SetLANDestinationAddress, so the name alone selects the
   address family. The address comes without a length in both. */
BMC_EXPORT int CIM_SetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                              uint8_t format, const uint8_t *address, int timeout);

/* ---- e-mail alerting ------------------------------------------------------- */

BMC_EXPORT int CIM_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email, int timeout);
BMC_EXPORT int CIM_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id,
                                   char *subject, char *message, int channel, int timeout);
/* Subject and message have the same type and only their order tells them apart. The user ID is
   passed by value here and through a pointer in the getter. */
BMC_EXPORT int CIM_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id,
                                   const char *subject, const char *message, int channel,
                                   int timeout);
BMC_EXPORT int CIM_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                  int timeout);
/* SMTPInfo and SMTP2Info share one signature, and so do the four server name hooks below. A mix-up
   of slots 74 and 75, or within 76 to 79, compiles without a warning. */
BMC_EXPORT int CIM_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel,
                                   int timeout);
BMC_EXPORT int CIM_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel,
                                        int timeout);
BMC_EXPORT int CIM_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel,
                                         int timeout);
BMC_EXPORT int CIM_ZOQGetSMTPServerInfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                            int timeout);
BMC_EXPORT int CIM_ZOQGetSMTPServer2InfoIPv6(IPMISession *session, char *server, uint8_t channel,
                                             int timeout);

/* ---- DNS client ------------------------------------------------------------ */

BMC_EXPORT int CIM_GetDNSSetting(IPMISession *session, DNSSetting_T *setting);
/* None of the DNS hooks takes a timeout, so a caller cannot bound the wait from here. */
BMC_EXPORT int CIM_SetDNSSetting(IPMISession *session, const DNSSetting_T *setting);
BMC_EXPORT int CIM_GetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting);
BMC_EXPORT int CIM_SetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting);
BMC_EXPORT int CIM_GetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting);
BMC_EXPORT int CIM_SetDNSHostSetting(IPMISession *session, const DNSHostSetting_T *setting);
BMC_EXPORT int CIM_GetDNSRegister(IPMISession *session, DNSRegister_T *reg);
BMC_EXPORT int CIM_GetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address,
                                   uint8_t *length);
/* The length goes with the address because a byte pointer does not show whether 4 bytes (IPv4) or
   16 bytes (IPv6) are meant. The getter returns it through a pointer and this one takes it by
   value. */
BMC_EXPORT int CIM_SetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                                   uint8_t length);
BMC_EXPORT int CIM_SetDNSRestart(IPMISession *session);
BMC_EXPORT int CIM_GetDNSDomainName(IPMISession *session, char *name);
BMC_EXPORT int CIM_SetDNSDomainName(IPMISession *session, const char *name);

/* ---- service configuration and time zone ----------------------------------- */

BMC_EXPORT int CIM_GetServiceConf(IPMISession *session, uint32_t service_mask, ServiceConf_T *conf,
                                  int timeout);
/* The setter takes a ServiceConfRequest_T, not the ServiceConf_T that CIM_GetServiceConf fills. A
   configuration that was read cannot be passed straight back; the request has to be built from it. */
BMC_EXPORT int CIM_SetServiceConf(IPMISession *session, const ServiceConfRequest_T *request,
                                  int timeout);
/* Has neither session nor timeout: its inputs are the field bytes and the current state given by
   the caller, and the outcome goes to value. */
BMC_EXPORT int CIM_GetUnmaskedServiceConfValue(const uint8_t *field, int current_state, int *value);
BMC_EXPORT int CIM_SetTimeZone(IPMISession *session, const char *zone, int timeout);

/* ---- firmware images and update -------------------------------------------- */

BMC_EXPORT int CIM_IsDualImageSupport(IPMISession *session, int timeout);
BMC_EXPORT int CIM_SetDualImageFWBootSelector(IPMISession *session, uint8_t selector, int timeout);
BMC_EXPORT int CIM_GetIMGFWInfo(FWImageInfo *info, int image);
/* From here to CIM_Restart_DeviceWithNewFirmware the update steps are declared in the order of
   slots 106 to 109. They take no session and no timeout, unlike the selector hooks above. */
BMC_EXPORT int CIM_Prepare_FlashArea(int argument);
BMC_EXPORT int CIM_Verify_FirmwareImage(char *work_area);
BMC_EXPORT int CIM_Start_ImageFlash(int image, int preserve_config);
/* The explicit void matters in C before C23, where empty parentheses would let a call with stray
   arguments compile. */
BMC_EXPORT int CIM_Restart_DeviceWithNewFirmware(void);

/* ---- virtual media --------------------------------------------------------- */

BMC_EXPORT int CIM_GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia);
/* The fourth parameter is part of the function type even though it is named unused. Callers must
   pass a value for it, and dropping it would break callers that reach slot 111 through a cast
   pointer. */
BMC_EXPORT int CIM_SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int unused);
BMC_EXPORT int CIM_GetLMediaCfg(LMediaCfg *cfg);
BMC_EXPORT int CIM_DeleteLMediaImage(int device);
BMC_EXPORT int CIM_GetRMediaCfg(RMediaCfg *cfg);

/* ---- processors and memory ------------------------------------------------- */

BMC_EXPORT int CIM_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only,
                                    int reserved);
/* The double pointer lets the hook set the caller's own records pointer, with the number of
   records in count. CIM_GetProcessorInfo has the same shape, whereas CIM_GetMemoryInfo fills one
   structure supplied by the caller. */
BMC_EXPORT int CIM_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count,
                                          int keys_only, int reserved);
BMC_EXPORT int CIM_GetMemoryInfo(MemoryInfo *info);

/* ---- network configuration and TCP ports ----------------------------------- */

BMC_EXPORT int CIM_GetNWExtEthCfg(NWExtEthCfg *cfg);
BMC_EXPORT int CIM_GetPortFromNetstat(Netdata_list **first, int *port);
BMC_EXPORT int CIM_IsConnectionEstablished(const char *name, Netdata_list *node);
/* The argument count is the number of entries in addresses and is an input, passed by value. In
   the processor and memory hooks above the parameter of the same name is an output. */
BMC_EXPORT int CIM_TCPGetPortsList(Ports_list **first, int ssh_port, char **addresses, int count);

BMC_END_C

#endif /* HOOKGATE_H */
