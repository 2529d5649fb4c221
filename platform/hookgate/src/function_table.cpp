// The hook table handed to the provider core at start-up (see hookgate.h).
// It is filled at call time, so the library holds no table of its own that
// would need initialising when it loads.

#include "hookgate.h"

namespace {

// F is deduced as the function type itself, so one template accepts every signature in the table,
// including the variadic one of CIM_FailOver_RedundancySet. Without it each assignment would need
// its own cast, because C++ has no implicit conversion from a function pointer to void *.
template <class F>
void *entry(F *function) {
  // Converting a function pointer to an object pointer is only conditionally supported in C++, but
  // POSIX systems rely on it for dlsym. The signature is lost here, so whoever reads a slot must
  // cast back to the exact type declared for that hook before calling.
  return reinterpret_cast<void *>(function);
}

}  // namespace

// Writes each of the 129 slots once: 99 with gate functions, 29 with base hooks and the last with
// null. The caller owns the array and must provide room for HOOKGATE_SLOTS pointers, 1032 bytes
// where a pointer takes 8, as the size is not passed and cannot be checked here. The function
// keeps no state, so calling it again simply writes the same values.
void Get_Function_Pointer(void **table) {
  // A null table is ignored without any report, as the function returns nothing. The caller has to
  // check its own allocation.
  if (!table) return;
  // Each index is an enumerator, never a bare number, so the order of these statements does not
  // affect the result. They follow the enum only to make a forgotten slot easy to spot; such a
  // slot would keep whatever the caller's array held before.
  table[HOOKGATE_SLOT_Create_IPMI20_Session] = entry(&CIM_Create_IPMI20_Session);
  table[HOOKGATE_SLOT_Close_Session] = entry(&CIM_Close_Session);
  table[HOOKGATE_SLOT_PowerUp] = entry(&CIM_PowerUp);
  table[HOOKGATE_SLOT_SoftOff] = entry(&CIM_SoftOff);
  table[HOOKGATE_SLOT_PowerOff] = entry(&CIM_PowerOff);
  table[HOOKGATE_SLOT_PowerCycle] = entry(&CIM_PowerCycle);
  table[HOOKGATE_SLOT_HardReset] = entry(&CIM_HardReset);
  table[HOOKGATE_SLOT_DiagnosticInt] = entry(&CIM_DiagnosticInt);
  table[HOOKGATE_SLOT_GetDeviceID] = entry(&CIM_GetDeviceID);
  table[HOOKGATE_SLOT_IPMI_GetDeviceID] = entry(&CIM_IPMI_GetDeviceID);
  table[HOOKGATE_SLOT_GetChassisStatus] = entry(&CIM_GetChassisStatus);
  table[HOOKGATE_SLOT_GetSystemBootOptions_BootFlags] = entry(&CIM_GetSystemBootOptions_BootFlags);
  table[HOOKGATE_SLOT_SetSystemBootOptions_BootFlags] = entry(&CIM_SetSystemBootOptions_BootFlags);
  // First of the direct base hook entries. If the gate gains a CIM_GetFRUData, this line must
  // change with it, or calls through the table would go on bypassing the gate while direct calls
  // use it.
  table[HOOKGATE_SLOT_GetFRUData] = entry(&ZOQ_GetFRUData);
  table[HOOKGATE_SLOT_GetMaxNumUsers] = entry(&CIM_GetMaxNumUsers);
  table[HOOKGATE_SLOT_GetUser] = entry(&CIM_GetUser);
  table[HOOKGATE_SLOT_GetUserAccess] = entry(&CIM_GetUserAccess);
  // Slot 17 bypasses the gate, while ModUser and DelUser right after it do not. Behaviour added to
  // the gate's user functions would therefore not cover additions made through the table.
  table[HOOKGATE_SLOT_AddUser] = entry(&ZOQ_AddUser);
  table[HOOKGATE_SLOT_ModUser] = entry(&CIM_ModUser);
  table[HOOKGATE_SLOT_DelUser] = entry(&CIM_DelUser);
  table[HOOKGATE_SLOT_GetNumOfSELEntries] = entry(&CIM_GetNumOfSELEntries);
  table[HOOKGATE_SLOT_GetMaxPossibleSELEntries] = entry(&CIM_GetMaxPossibleSELEntries);
  table[HOOKGATE_SLOT_GetSELPolicy] = entry(&CIM_GetSELPolicy);
  table[HOOKGATE_SLOT_ClearSEL] = entry(&CIM_ClearSEL);
  // Six base hooks in a row, slots 24 to 29, covering SEL reading and the SDR repository.
  table[HOOKGATE_SLOT_GetSELInfo] = entry(&ZOQ_GetSELInfo);
  table[HOOKGATE_SLOT_GetSELEntry] = entry(&ZOQ_GetSELEntry);
  table[HOOKGATE_SLOT_GetAllSELEntries] = entry(&ZOQ_GetAllSELEntries);
  table[HOOKGATE_SLOT_GetCompleteSDR] = entry(&ZOQ_GetCompleteSDR);
  table[HOOKGATE_SLOT_GetSDRRepositoryInfo] = entry(&ZOQ_GetSDRRepositoryInfo);
  table[HOOKGATE_SLOT_GetSDRRepositoryAllocInfo] = entry(&ZOQ_GetSDRRepositoryAllocInfo);
  table[HOOKGATE_SLOT_GetSensorReading] = entry(&CIM_GetSensorReading);
  table[HOOKGATE_SLOT_GetSensorEventStatus] = entry(&ZOQ_GetSensorEventStatus);
  // The gate function is declared with an ellipsis alone, so the cast back must use that variadic
  // type. Calling it through a pointer to a fixed-argument type is undefined in C++.
  table[HOOKGATE_SLOT_FailOver_RedundancySet] = entry(&CIM_FailOver_RedundancySet);
  table[HOOKGATE_SLOT_IsBondEnabled] = entry(&CIM_IsBondEnabled);
  table[HOOKGATE_SLOT_GetBondEnable] = entry(&CIM_GetBondEnable);
  table[HOOKGATE_SLOT_SetBondEnable] = entry(&CIM_SetBondEnable);
  table[HOOKGATE_SLOT_GetLANCount] = entry(&CIM_GetLANCount);
  table[HOOKGATE_SLOT_GetChannelNum] = entry(&CIM_GetChannelNum);
  table[HOOKGATE_SLOT_GetLANIndex] = entry(&CIM_GetLANIndex);
  table[HOOKGATE_SLOT_GetLANEnable] = entry(&CIM_GetLANEnable);
  table[HOOKGATE_SLOT_SetLANEnable] = entry(&CIM_SetLANEnable);
  table[HOOKGATE_SLOT_Get_MACAddress] = entry(&CIM_Get_MACAddress);
  table[HOOKGATE_SLOT_GetPHYConfig] = entry(&CIM_GetPHYConfig);
  table[HOOKGATE_SLOT_GetVlanStatus] = entry(&CIM_GetVlanStatus);
  table[HOOKGATE_SLOT_GetIPv4Address] = entry(&CIM_GetIPv4Address);
  table[HOOKGATE_SLOT_SetIPv4Address] = entry(&CIM_SetIPv4Address);
  table[HOOKGATE_SLOT_SetIPv4NetMask] = entry(&CIM_SetIPv4NetMask);
  table[HOOKGATE_SLOT_SetIPv4Gateway] = entry(&CIM_SetIPv4Gateway);
  // The getter comes from the base library and the setter on the next line from the gate. The
  // prefix differs on purpose within the pair, so do not align the two without adding a gate
  // function first.
  table[HOOKGATE_SLOT_GetIPv4Source] = entry(&ZOQ_GetIPv4Source);
  table[HOOKGATE_SLOT_SetIPv4Source] = entry(&CIM_SetIPv4Source);
  table[HOOKGATE_SLOT_GetIPv4NetworkCfg] = entry(&CIM_GetIPv4NetworkCfg);
  table[HOOKGATE_SLOT_GetIPv6NetworkCfg] = entry(&CIM_GetIPv6NetworkCfg);
  table[HOOKGATE_SLOT_GetAllIPv6Addresses] = entry(&CIM_GetAllIPv6Addresses);
  table[HOOKGATE_SLOT_SetIPv6Source] = entry(&CIM_SetIPv6Source);
  table[HOOKGATE_SLOT_SetIPv6Address] = entry(&CIM_SetIPv6Address);
  table[HOOKGATE_SLOT_SetIPv6Prefix] = entry(&CIM_SetIPv6Prefix);
  table[HOOKGATE_SLOT_SetIPv6Gateway] = entry(&CIM_SetIPv6Gateway);
  table[HOOKGATE_SLOT_GetPEFTable] = entry(&CIM_GetPEFTable);
  table[HOOKGATE_SLOT_GetPEFEntry] = entry(&CIM_GetPEFEntry);
  table[HOOKGATE_SLOT_SetPEFEntry] = entry(&CIM_SetPEFEntry);
  // Slots 60 to 62 take the base alert hooks, between two runs of gate functions.
  table[HOOKGATE_SLOT_GetAlertTable] = entry(&ZOQ_GetAlertTable);
  table[HOOKGATE_SLOT_GetAnAlertEntry] = entry(&ZOQ_GetAnAlertEntry);
  table[HOOKGATE_SLOT_SetAnAlertEntry] = entry(&ZOQ_SetAnAlertEntry);
  table[HOOKGATE_SLOT_GetLANDestinationType_AddrTable] =
      entry(&CIM_GetLANDestinationType_AddrTable);
  table[HOOKGATE_SLOT_GetLANDestinationV6Address] = entry(&CIM_GetLANDestinationV6Address);
  // These three base hooks, slots 65 to 67, read single destination values and the number of
  // entries. The setters that follow are gate functions again.
  table[HOOKGATE_SLOT_GetLANDestinationType] = entry(&ZOQ_GetLANDestinationType);
  table[HOOKGATE_SLOT_GetLANDestinationAddress] = entry(&ZOQ_GetLANDestinationAddress);
  table[HOOKGATE_SLOT_GetNumOfLANDestinationEntries] = entry(&ZOQ_GetNumOfLANDestinationEntries);
  table[HOOKGATE_SLOT_SetLANDestinationType] = entry(&CIM_SetLANDestinationType);
  table[HOOKGATE_SLOT_SetLANDestinationAddress] = entry(&CIM_SetLANDestinationAddress);
  table[HOOKGATE_SLOT_SetLANDestinationV6Address] = entry(&CIM_SetLANDestinationV6Address);
  table[HOOKGATE_SLOT_ZOQGetUserEmail] = entry(&CIM_ZOQGetUserEmail);
  table[HOOKGATE_SLOT_ZOQGetEmailDest] = entry(&CIM_ZOQGetEmailDest);
  table[HOOKGATE_SLOT_ZOQSetEmailDest] = entry(&CIM_ZOQSetEmailDest);
  table[HOOKGATE_SLOT_ZOQGetSMTPInfo] = entry(&CIM_ZOQGetSMTPInfo);
  table[HOOKGATE_SLOT_ZOQGetSMTP2Info] = entry(&CIM_ZOQGetSMTP2Info);
  table[HOOKGATE_SLOT_ZOQGetSMTPServerInfo] = entry(&CIM_ZOQGetSMTPServerInfo);
  table[HOOKGATE_SLOT_ZOQGetSMTPServer2Info] = entry(&CIM_ZOQGetSMTPServer2Info);
  table[HOOKGATE_SLOT_ZOQGetSMTPServerInfoIPv6] = entry(&CIM_ZOQGetSMTPServerInfoIPv6);
  table[HOOKGATE_SLOT_ZOQGetSMTPServer2InfoIPv6] = entry(&CIM_ZOQGetSMTPServer2InfoIPv6);
  table[HOOKGATE_SLOT_GetDNSSetting] = entry(&CIM_GetDNSSetting);
  table[HOOKGATE_SLOT_SetDNSSetting] = entry(&CIM_SetDNSSetting);
  table[HOOKGATE_SLOT_GetDNSDomainSetting] = entry(&CIM_GetDNSDomainSetting);
  table[HOOKGATE_SLOT_SetDNSDomainSetting] = entry(&CIM_SetDNSDomainSetting);
  table[HOOKGATE_SLOT_GetDNSHostSetting] = entry(&CIM_GetDNSHostSetting);
  table[HOOKGATE_SLOT_SetDNSHostSetting] = entry(&CIM_SetDNSHostSetting);
  table[HOOKGATE_SLOT_GetDNSRegister] = entry(&CIM_GetDNSRegister);
  // A lone base hook among the gate's DNS functions: hookgate.h declares CIM_GetDNSRegister but no
  // setter to match.
  table[HOOKGATE_SLOT_SetDNSRegister] = entry(&ZOQ_SetDNSRegister);
  table[HOOKGATE_SLOT_GetDNSIPAddress] = entry(&CIM_GetDNSIPAddress);
  table[HOOKGATE_SLOT_SetDNSIPAddress] = entry(&CIM_SetDNSIPAddress);
  table[HOOKGATE_SLOT_SetDNSRestart] = entry(&CIM_SetDNSRestart);
  table[HOOKGATE_SLOT_GetDNSDomainName] = entry(&CIM_GetDNSDomainName);
  table[HOOKGATE_SLOT_SetDNSDomainName] = entry(&CIM_SetDNSDomainName);
  table[HOOKGATE_SLOT_GetServiceConf] = entry(&CIM_GetServiceConf);
  table[HOOKGATE_SLOT_SetServiceConf] = entry(&CIM_SetServiceConf);
  table[HOOKGATE_SLOT_GetUnmaskedServiceConfValue] = entry(&CIM_GetUnmaskedServiceConfValue);
  table[HOOKGATE_SLOT_SetTimeZone] = entry(&CIM_SetTimeZone);
  table[HOOKGATE_SLOT_IsDualImageSupport] = entry(&CIM_IsDualImageSupport);
  // Of the dual image hooks in slots 97 to 104 only IsDualImageSupport and
  // SetDualImageFWBootSelector have gate functions; the other six, this one included, are base
  // hooks.
  table[HOOKGATE_SLOT_GetDualImageFWBootSelector] = entry(&ZOQ_GetDualImageFWBootSelector);
  table[HOOKGATE_SLOT_SetDualImageFWBootSelector] = entry(&CIM_SetDualImageFWBootSelector);
  table[HOOKGATE_SLOT_GetDualImageFWUploadSelector] = entry(&ZOQ_GetDualImageFWUploadSelector);
  table[HOOKGATE_SLOT_SetDualImageFWUploadSelector] = entry(&ZOQ_SetDualImageFWUploadSelector);
  table[HOOKGATE_SLOT_GetDualImageRebootStatus] = entry(&ZOQ_GetDualImageRebootStatus);
  table[HOOKGATE_SLOT_GetDualImageCurActiveImg] = entry(&ZOQ_GetDualImageCurActiveImg);
  table[HOOKGATE_SLOT_GetDualImageGetFWVersion] = entry(&ZOQ_GetDualImageGetFWVersion);
  table[HOOKGATE_SLOT_GetIMGFWInfo] = entry(&CIM_GetIMGFWInfo);
  table[HOOKGATE_SLOT_Prepare_FlashArea] = entry(&CIM_Prepare_FlashArea);
  table[HOOKGATE_SLOT_Verify_FirmwareImage] = entry(&CIM_Verify_FirmwareImage);
  table[HOOKGATE_SLOT_Start_ImageFlash] = entry(&CIM_Start_ImageFlash);
  table[HOOKGATE_SLOT_Restart_DeviceWithNewFirmware] = entry(&CIM_Restart_DeviceWithNewFirmware);
  table[HOOKGATE_SLOT_GetVMediaCfg] = entry(&CIM_GetVMediaCfg);
  table[HOOKGATE_SLOT_SetVMediaCfg] = entry(&CIM_SetVMediaCfg);
  table[HOOKGATE_SLOT_GetLMediaCfg] = entry(&CIM_GetLMediaCfg);
  table[HOOKGATE_SLOT_DeleteLMediaImage] = entry(&CIM_DeleteLMediaImage);
  // The setter is the base hook and the getter in the next slot is the gate's, the reverse of the
  // boot selector pair.
  table[HOOKGATE_SLOT_SetRMediaCfg] = entry(&ZOQ_SetRMediaCfg);
  table[HOOKGATE_SLOT_GetRMediaCfg] = entry(&CIM_GetRMediaCfg);
  table[HOOKGATE_SLOT_GetProcessorInfo] = entry(&CIM_GetProcessorInfo);
  table[HOOKGATE_SLOT_GetAllMemoryModuleInfo] = entry(&CIM_GetAllMemoryModuleInfo);
  table[HOOKGATE_SLOT_GetMemoryInfo] = entry(&CIM_GetMemoryInfo);
  table[HOOKGATE_SLOT_GetNWExtEthCfg] = entry(&CIM_GetNWExtEthCfg);
  // Four base hooks, slots 120 to 123, before the table returns to the gate for the port
  // functions.
  table[HOOKGATE_SLOT_GetNWInterfaceStatus] = entry(&ZOQ_GetNWInterfaceStatus);
  table[HOOKGATE_SLOT_GetNwActIPCfg] = entry(&ZOQ_GetNwActIPCfg);
  table[HOOKGATE_SLOT_GetDHCPServerIP] = entry(&ZOQ_GetDHCPServerIP);
  table[HOOKGATE_SLOT_SetNWExtIPCfg] = entry(&ZOQ_SetNWExtIPCfg);
  table[HOOKGATE_SLOT_GetPortFromNetstat] = entry(&CIM_GetPortFromNetstat);
  table[HOOKGATE_SLOT_IsConnectionEstablished] = entry(&CIM_IsConnectionEstablished);
  // Lookup by name, slot 126, goes to the base library, while the port list in slot 127 goes
  // through the gate.
  table[HOOKGATE_SLOT_TCPGetPortByName] = entry(&ZOQ_TCPGetPortByName);
  table[HOOKGATE_SLOT_TCPGetPortsList] = entry(&CIM_TCPGetPortsList);
  // Written explicitly because the caller's array may be uninitialised. With it the table ends in
  // a null at index 128, so a reader may stop at the first null: each earlier slot holds the
  // address of a function and is never null.
  table[HOOKGATE_SLOT_UNUSED] = nullptr;
}
