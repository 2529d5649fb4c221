// The IPMI-configured services' state: read from the service-configuration
// file, changed through the service-configuration commands, and the
// requested state recorded in the store once a change is made.
//
// A reset of an enabled service disables it, waits three seconds and
// enables it again; a disabled one is simply enabled.

#include <iniparser.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BmcAccess.h"
#include "IpmiSession.h"
#include "ProtocolService.h"
#include "bmc/sleep.h"
#include "bmc/sysroot.h"
#include "hookgate.h"

namespace {

// Reads a service's state from an ini file and changes it over an IPMI session. A change runs from
// PH_RequestStateChange_DB through PH_Set_ProtocolService_EnabledState, which hands the CLP
// service to its own function, to set_configured_state. There the present configuration is read
// first, because service_request builds the new request out of it. The read side needs neither
// session nor store.
constexpr const char *kInvokeFailed = "Internal Error : Failed to invoke method";
constexpr int kTimeout = 30;

void set_message(char *message, const char *text) {
  // The caller's buffer must hold 64 bytes; longer text is cut to 63 characters and a terminator.
  if (message) std::snprintf(message, 64, "%s", text);
}

struct DictionaryFree {
  void operator()(dictionary *d) const { iniparser_freedict(d); }
};

int read_enabled_state(int *state, const char *section) {
  std::unique_ptr<dictionary, DictionaryFree> ini(
      iniparser_load(bmc::rooted("/conf/svcconf.conf").c_str()));
  if (!ini) return -1;
  const int sections = iniparser_getnsec(ini.get());
  if (sections < 1) return -1;
  // Stays -1 until a section with the wanted name also has a current_state. The loop goes on after
  // a match, so the last such section decides.
  int result = -1;
  for (int i = 0; i < sections; ++i) {
    const char *name = iniparser_getsecname(ini.get(), i);
    if (!name) break;
    if (strcasecmp(name, section) != 0) continue;
    char key[128];
    // iniparser addresses a value as "section:key", and the section is spelled here as the file
    // lists it.
    std::snprintf(key, sizeof key, "%s:%s", name, "current_state");
    const char *value = iniparser_getstring(ini.get(), key, nullptr);
    if (!value) continue;
    *state = static_cast<int>(std::strtol(value, nullptr, 10));
    result = 0;
  }
  return result;
}

int set_configured_state(IPMISession *session, const char *name, unsigned state, char *message) {
  const mgmt::ConfiguredService *service = mgmt::configured_service(name);
  mgmt::ServiceReply reply{};
  int rc = CIM_GetServiceConf(session, service ? service->mask : 1, &reply.conf, kTimeout);
  if (rc != 0) {
    set_message(message, kInvokeFailed);
    return rc;
  }
  ServiceConfRequest_T request = mgmt::service_request(reply.conf, name);
  if (state == 2 || state == 3) {
    request.Enable = state == 2 ? 1 : 0;
    rc = CIM_SetServiceConf(session, &request, kTimeout);
  } else if (state == 11) {
    // A service that is not enabled skips the disable and the wait and goes straight to the enable
    // below.
    if (reply.conf.CurrentState == 1) {
      request.Enable = 0;
      rc = CIM_SetServiceConf(session, &request, kTimeout);
      if (rc != 0) {
        set_message(message, kInvokeFailed);
        return rc;
      }
      bmc_sleep(3);
    }
    request.Enable = 1;
    rc = CIM_SetServiceConf(session, &request, kTimeout);
  }
  if (rc != 0) set_message(message, kInvokeFailed);
  return rc;
}

}  // namespace

ServiceConfRequest_T mgmt::service_request(const ServiceConf_T &conf, const char *name) {
  ServiceConfRequest_T r{};
  r.ServiceID = conf.ServiceID;
  // The last byte is not copied and stays zero from the initialisation, so the name is terminated.
  // Enable also stays 0 until the caller sets it.
  std::memcpy(r.InterfaceName, conf.InterfaceName, sizeof r.InterfaceName - 1);
  r.SessionInactivityTimeout = conf.SessionInactivityTimeout;
  if (std::strcmp(name, "SSHProtocolService") == 0 ||
      std::strcmp(name, "TelnetProtocolService") == 0) {
    r.NonSecureAccessPort = conf.NonSecureAccessPort;
    r.SecureAccessPort = conf.SecureAccessPort;
    r.MaxAllowSession = conf.MaxAllowSession;
    r.CurrentActiveSession = conf.CurrentActiveSession;
  }
  return r;
}

int PH_Get_ProtocolService_EnabledState(int *state, const char *section) {
  if (!state || !section) return -1;
  try {
    return read_enabled_state(state, section);
  } catch (...) {
    return -1;
  }
}

int PH_Set_ProtocolService_EnabledState(const char *name, unsigned int state, char *message) {
  if (!name) return -1;
  if (std::strcmp(name, mgmt::kClpService) == 0)
    return PH_ChangeState_CLPProtocolService(static_cast<int>(state), message);
  // An unopened session answers 1, while a null name answers -1.
  IPMISession session{};
  if (CreateIPMISession(&session) != 0) return 1;
  int rc = set_configured_state(&session, name, state, message);
  CloseIPMISession(&session);
  return rc;
}

int PH_RequestStateChange_DB(int state, const char *name, char *message) {
  DBHandle handle = nullptr;
  // Opened before the service is touched, so without a store no change is begun.
  if (PH_CreateDBHandle(&handle) != 0) return -1;
  int rc = -1;
  // The order matters: a failed change short-circuits, and its state is not recorded.
  if (PH_Set_ProtocolService_EnabledState(name, static_cast<unsigned>(state), message) == 0 &&
      db_modify_protocol_service_rs(handle, state, name) == 0)
    rc = 0;
  PH_CloseDBHandle(handle);
  return rc;
}

int power(int base, int exponent) {
  // Unsigned, so overflow wraps instead of being undefined: power(10, 10) gives 1410065408. An
  // exponent of 0 or less gives 1.
  uint32_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= static_cast<uint32_t>(base);
  return static_cast<int>(result);
}
