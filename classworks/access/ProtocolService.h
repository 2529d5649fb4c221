/*
 * CIM_ProtocolService and the control of the BMC's network services.
 *
 * A service's state lives in one of three places: the BMC's service
 * configuration (the seven IPMI-configured services, read from
 * /conf/svcconf.conf and changed through the service-configuration
 * commands), the process list (the CLP service is whether the CLP server
 * daemon clpshelld runs; it is started and stopped with shell commands
 * through the command runner), or the data store (the web server's HTTP and
 * HTTPS records).  Messages written into a caller's buffer are at most 63
 * characters and NUL-terminated; the buffer must hold 64 bytes.
 */
#ifndef ACCESS_PROTOCOLSERVICE_H
#define ACCESS_PROTOCOLSERVICE_H

#include <cmpimacs.h>
#include <stdint.h>

#include "bmc/export.h"
#include "smashstore.h"

BMC_BEGIN_C

typedef struct ProtocolServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  uint16_t Protocol;
  char OtherProtocol[64];
  char ElementName[64];
  uint16_t MaxConnections;
  uint16_t RequestedState;
  uint16_t EnabledState;
  uint16_t HealthState;
  int32_t OperationalStatus[32]; /* ended by -1 */
} ProtocolServiceRecord;

/* Completes a record (keys set) from its store row and the service's live
   state.  0, or -1 when the state cannot be read (no svcconf section or
   "current_state" key) or the Name is no service this module knows. */
BMC_EXPORT int PH_Fill_ProtocolService(ProtocolServiceRecord *record, const protocol_service *row);

/* The method RequestStateChange on the service the checked key values name
   (SystemCreationClassName, CreationClassName, SystemName, Name): runs the
   change under a job, answers ReturnValue (and "Job") through the result
   and sets *status.  0 when the change was made, -1 otherwise. */
BMC_EXPORT int PH_ProtocolServiceRequestStateChange(const CMPIBroker *broker,
                                                    const CMPIResult *result,
                                                    const CMPIObjectPath *path, const CMPIArgs *in,
                                                    CMPIArgs *out, CMPIString **keys,
                                                    CMPIStatus *status);

/* Makes the change (2 enable, 3 disable, 11 reset) and, only when it was
   made, records the requested state in the store.  0, or -1 with a message
   (empty when the store or the IPMI session failed). */
BMC_EXPORT int PH_RequestStateChange_DB(int state, const char *name, char *message);

/* Changes a service's state: the CLP service through its daemon, the
   others through the service-configuration commands (HTTP, HTTPS and any
   other Name act on the web service).  0; 1 when no IPMI session opened;
   a command's non-zero result; or the CLP result (0 or -1). */
BMC_EXPORT int PH_Set_ProtocolService_EnabledState(const char *name, unsigned int state,
                                                   char *message);

/* Starts (2), stops (3) or restarts (11) the CLP server daemon of this
   system root.  0 when the daemon was started or stopped as asked; -1 with
   a message otherwise. */
BMC_EXPORT int PH_ChangeState_CLPProtocolService(int state, char *message);

/* The "current_state" of the svcconf section of that name (ignoring case;
   the last matching section with the key wins).  0 with *state set, or -1
   when the file, the section or the key is missing. */
BMC_EXPORT int PH_Get_ProtocolService_EnabledState(int *state, const char *section);

/* 0 when this root's CLP server daemon runs (resp. a CLP session runs on a
   pseudo-terminal), -1 when not or when the process list cannot be read. */
BMC_EXPORT int PH_IsClpshelldRunning(void);
BMC_EXPORT int PH_IsClpshellRunning(void);

/* base to the exponent in 32-bit arithmetic with wrap-around; 1 for an
   exponent of 0 or less. */
BMC_EXPORT int power(int base, int exponent);

BMC_END_C

#ifdef __cplusplus
#include <cstring>

#include "libbmccmd/services.h"

namespace mgmt {

// The change of a service's configuration asked of the BMC, built from its
// current configuration with Enable left 0: the ports and session limits
// only for SSH and Telnet, whose clients may have changed them; zeros
// leave the BMC's values.
ServiceConfRequest_T service_request(const ServiceConf_T &conf, const char *name);

// The reply of the command that reads a service's configuration, in the 48
// bytes its callers provide for it (more than the reply's fields).
union ServiceReply {
  ServiceConf_T conf;
  unsigned char bytes[48];
};

// The services whose state is the BMC's service configuration: their
// svcconf section and their service mask (2 to their index in the BMC's
// service list).
struct ConfiguredService {
  const char *name;
  const char *section;
  uint32_t mask;
};

inline constexpr ConfiguredService kConfiguredServices[] = {
    {"WEBProtocolService", "web", 1},           {"KVMProtocolService", "kvm", 2},
    {"CDMEDIAProtocolService", "cd-media", 4},  {"FDMEDIAProtocolService", "fd-media", 8},
    {"HDMEDIAProtocolService", "hd-media", 16}, {"SSHProtocolService", "ssh", 32},
    {"TelnetProtocolService", "telnet", 64},
};

// The build features of the KVM and media redirection profiles, without
// which the firmware has no such redirection service.
inline constexpr const char *kKvmFeature = "CONFIG_WVX_FEATURE_KVM_PROFILE";
inline constexpr const char *kMediaFeature = "CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE";

inline constexpr const char *kClpService = "CLPProtocolService";
// The web server's records, whose state the store keeps.
inline constexpr const char *kHttpServices[] = {"HTTPProtocolService", "HTTPSProtocolService"};

// The configured service of that Name (compared case-sensitively), or
// nullptr.
inline const ConfiguredService *configured_service(const char *name) {
  for (const ConfiguredService &s : kConfiguredServices)
    if (name && std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

}  // namespace mgmt
#endif

#endif /* ACCESS_PROTOCOLSERVICE_H */
