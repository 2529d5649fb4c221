// Hook entry points: services, firmware, media, SMBIOS and network
// configuration.  Each does what its base hook does.

#include "hookgate.h"

// Forwards service, firmware, media, inventory and port queries to the matching ZOQ_ functions and
// returns their results as they come. Only the service, time zone and dual-image calls take a
// session; the others work without one. No state is kept between calls, so the sequence of a
// firmware update rests with the caller.
int CIM_GetServiceConf(IPMISession *session, uint32_t service_mask, ServiceConf_T *conf,
                       int timeout) {
  return ZOQ_GetServiceConf(session, service_mask, conf, timeout);
}
int CIM_SetServiceConf(IPMISession *session, const ServiceConfRequest_T *request, int timeout) {
  return ZOQ_SetServiceConf(session, request, timeout);
}
// Needs neither session nor timeout: it is given a field the caller already holds, along with the
// current state, and delivers its answer through value.
int CIM_GetUnmaskedServiceConfValue(const uint8_t *field, int current_state, int *value) {
  return ZOQ_GetUnmaskedServiceConfValue(field, current_state, value);
}
int CIM_SetTimeZone(IPMISession *session, const char *zone, int timeout) {
  return ZOQ_SetTimeZone(session, zone, timeout);
}
int CIM_IsDualImageSupport(IPMISession *session, int timeout) {
  return ZOQ_IsDualImageSupport(session, timeout);
}
int CIM_SetDualImageFWBootSelector(IPMISession *session, uint8_t selector, int timeout) {
  return ZOQ_SetDualImageFWBootSelector(session, selector, timeout);
}
int CIM_GetIMGFWInfo(FWImageInfo *info, int image) { return ZOQ_GetIMGFWInfo(info, image); }
// An update runs through prepare, verify, start and restart. The gate does not remember which step
// ran last, so a step called out of turn is passed on like any other.
int CIM_Prepare_FlashArea(int argument) { return ZOQ_Prepare_FlashArea(argument); }
int CIM_Verify_FirmwareImage(char *work_area) { return ZOQ_Verify_FirmwareImage(work_area); }
int CIM_Start_ImageFlash(int image, int preserve_config) {
  return ZOQ_Start_ImageFlash(image, preserve_config);
}
int CIM_Restart_DeviceWithNewFirmware(void) { return ZOQ_Restart_DeviceWithNewFirmware(); }
int CIM_GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia) {
  return ZOQ_GetVMediaCfg(cfg, lmedia, rmedia);
}
// The last parameter is forwarded despite its name, which keeps the call identical to one made
// directly to the base hook.
int CIM_SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int unused) {
  return ZOQ_SetVMediaCfg(cfg, lmedia, rmedia, unused);
}
int CIM_GetLMediaCfg(LMediaCfg *cfg) { return ZOQ_GetLMediaCfg(cfg); }
int CIM_DeleteLMediaImage(int device) { return ZOQ_DeleteLMediaImage(device); }
int CIM_GetRMediaCfg(RMediaCfg *cfg) { return ZOQ_GetRMediaCfg(cfg); }
// records is a pointer to a pointer, so the array comes from below; the gate neither copies nor
// releases it. count is the only guide to its length.
int CIM_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only, int reserved) {
  return ZOQ_GetProcessorInfo(records, count, keys_only, reserved);
}
int CIM_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count, int keys_only,
                               int reserved) {
  return ZOQ_GetAllMemoryModuleInfo(records, count, keys_only, reserved);
}
int CIM_GetMemoryInfo(MemoryInfo *info) { return ZOQ_GetMemoryInfo(info); }
int CIM_GetNWExtEthCfg(NWExtEthCfg *cfg) { return ZOQ_GetNWExtEthCfg(cfg); }
int CIM_GetPortFromNetstat(Netdata_list **first, int *port) {
  return ZOQ_GetPortFromNetstat(first, port);
}
int CIM_IsConnectionEstablished(const char *name, Netdata_list *node) {
  return ZOQ_IsConnectionEstablished(name, node);
}
int CIM_TCPGetPortsList(Ports_list **first, int ssh_port, char **addresses, int count) {
  return ZOQ_TCPGetPortsList(first, ssh_port, addresses, count);
}
