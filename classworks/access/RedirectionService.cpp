// CIM_RedirectionService and CIM_RedirectionServiceCapabilities: the KVM
// and the media redirection services of the BMC, each present only when the
// firmware is built with it, and their one built-in capabilities instance.
//
// A service is Enabled (2) when its BMC service configuration says so (the
// media service: any of the CD, floppy and hard-disk media services),
// otherwise Disabled (3).  The KVM service's RequestedState is the last
// state a RequestStateChange asked (req_state_change; none asked reads 0),
// the media service's 12 (Not Applicable).  RedirectionServiceType is
// published as the DMTF class declares it, an array: {3} KVM, {5} media.
// When a service's configuration cannot be read the enumeration fails.
//
// RequestStateChange acts only on a service the path names ({1, "Invalid
// ObjectPath"} otherwise) and only on the KVM service: 2 enables it unless
// the KVM server runs ({11, "Service is already running"} with a completed
// job) or the service is already enabled; 3 disables it when the server
// runs ({11, "Service is already disabled"} when it does not).  The
// service's configuration starts and stops the server.  Any request on the
// media service, and any other state ({1, "Invalid RequestedState value"}),
// ends the job in Exception with ReturnValue 2.
//
// The capabilities publish SharingModeSupported as its DMTF array, and
// answer an invocation {7, "Invoke method not supported"}.

#include <cstring>

#include "AccessCommon.h"
#include "IpmiSession.h"
#include "ProtocolService.h"
#include "Redirection.h"
#include "ScopedAccess.h"
#include "hookgate.h"

namespace {

using R = RedirectionServiceRecord;
constexpr const char *kClass = "CIM_RedirectionService";
constexpr const char *kKvmService = "KVMRedirectionService";
constexpr int kTimeout = 30;

constexpr RedirectionServiceRow kServices[] = {
    {kKvmService, "KVM Redirection Service", 3, 1, 3, mgmt::kKvmFeature},
    {"MediaRedirectionService", "Media Redirection Service", 5, 2, 2, mgmt::kMediaFeature},
};
constexpr uint32_t kMediaMasks[] = {4, 8, 16};

// Whether the service configuration of the mask is enabled; false when it
// cannot be read.
bool read_state(IPMISession *session, uint32_t mask, bool *enabled, mgmt::ServiceReply *reply) {
  *reply = mgmt::ServiceReply{};
  if (CIM_GetServiceConf(session, mask, &reply->conf, kTimeout) != 0) return false;
  *enabled = reply->conf.CurrentState != 0;
  return true;
}

int enumerate_all(R **array, int *count, int keys_only) {
  const bool kvm = IsFeatureEnabled(mgmt::kKvmFeature),
             media = IsFeatureEnabled(mgmt::kMediaFeature);
  cw::Session session;
  char system_name[256];
  if (!session.open() || PH_GetSPSystemName(system_name) != 0) return -1;
  mgmt::ServiceReply reply;
  bool ok = true;
  if (kvm) {
    bool enabled = false;
    ok = read_state(session.get(), 2, &enabled, &reply) &&
         PH_Create_RedirectionServiceInstance(array, count, &kServices[0], system_name,
                                              enabled ? 2 : 3, keys_only) == 0;
  }
  if (ok && media) {
    bool any = false;
    for (uint32_t mask : kMediaMasks) {
      bool enabled = false;
      ok = ok && read_state(session.get(), mask, &enabled, &reply);
      any = any || enabled;
    }
    ok = ok && PH_Create_RedirectionServiceInstance(array, count, &kServices[1], system_name,
                                                    any ? 2 : 3, keys_only) == 0;
  }
  if (!ok) redir::discard(array, count);
  return ok ? 0 : -1;
}

// The service the Name names, when the firmware has it.
const RedirectionServiceRow *service_named(const char *name) {
  for (const RedirectionServiceRow &row : kServices)
    if (name && std::strcmp(row.Name, name) == 0 && IsFeatureEnabled(row.Feature)) return &row;
  return nullptr;
}

// Steps of the change of the KVM service, once the job runs.
bool change_kvm_service(IPMISession *session, uint16_t state, CMPIStatus *note,
                        const CMPIBroker *b) {
  mgmt::ServiceReply reply;
  bool enabled = false;
  if (!read_state(session, 2, &enabled, &reply)) return false;
  ServiceConfRequest_T request = mgmt::service_request(reply.conf, kKvmService);
  unsigned char running = 0;
  if (state == 2) {
    if (PH_IsKVMServiceRunning(&running) != 0) return false;
    if (running) {
      *note = cw::status(b, CMPI_RC_ERR_ALREADY_EXISTS, "Service is already running");
      return true;
    }
    if (reply.conf.CurrentState == 1) return true;
    request.Enable = 1;
    return CIM_SetServiceConf(session, &request, kTimeout) == 0;
  }
  if (state == 3) {
    if (PH_IsKVMServiceRunning(&running) != 0) return false;
    if (!running) {
      *note = cw::status(b, CMPI_RC_ERR_ALREADY_EXISTS, "Service is already disabled");
      return true;
    }
    request.Enable = 0;
    return CIM_SetServiceConf(session, &request, kTimeout) == 0;
  }
  *note = cw::status(b, CMPI_RC_ERR_FAILED, "Invalid RequestedState value");
  return false;
}

CMPIStatus request_state_change(const CMPIBroker *b, const CMPIResult *result, const char *name,
                                const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                                bool *done) {
  *done = false;
  if (!service_named(name)) {
    redir::answer_failed(result);
    return cw::status(b, CMPI_RC_ERR_FAILED, "Invalid ObjectPath");
  }
  cw::Session session;
  cw::Store store;
  if (!session.open() || !store.open()) {
    redir::answer_failed(result);
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  uint16_t state = 0;
  return redir::run_with_note(
      b, op, result, out,
      {.job_name = "RD_SVC_RequestStateChange",
       .initial_status = "",
       .answer_early_failures = cw::EarlyFailure::kReturnValue},
      [&] { return redir::requested_state(b, in, &state); },
      [&](CMPIStatus *note) {
        *done = std::strcmp(name, kKvmService) == 0 &&
                change_kvm_service(session.get(), state, note, b) &&
                redir::store_request(store.get(), kClass, "Name", name, state) == 0;
        return *done;
      });
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  CMPIString *keys[4];
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (redir::scoped_key_values(b, op, keys, &st) != 0) return st;
  if (!redir::is_request_state_change(method))
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  // The other keys must be the service's too.
  const char *name = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  R scope{};
  char system_name[256];
  const bool ours = PH_GetSPSystemName(system_name) == 0 && name;
  if (ours) redir::set_scope(scope, kClass, system_name, name);
  PH_RDServiceRequestStateChange(
      b, result, ours && cw::keys_match(cw::name_first_scoped_keys<R>, scope, keys) ? name : "", op,
      in, out, &st);
  return st;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    redir::uint16_as_array<&R::RedirectionServiceType>("RedirectionServiceType"),
    cw::uint16<&R::SharingMode>("SharingMode"),
    cw::uint16<&R::MaxCurrentEnabledSAPs>("MaxCurrentEnabledSAPs"),
};

constexpr cw::ClassSpec<R> kRedirectionService{
    .cim_class = kClass,
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.invoke = invoke},
};

// ---- CIM_RedirectionServiceCapabilities -------------------------------------

using Caps = RedirectionServiceCapabilitiesRecord;

void set_caps_keys(Caps &r, int) { cw::copy_text(r.InstanceID, "RedirectionServiceCapabilities1"); }

void fill_caps(Caps *r, const void *) {
  cw::copy_text(r->ElementName, "Redirection Service Capabilities");
  cw::set_list(r->RequestedStatesSupported, "2,3");
  r->ElementNameEditSupported = 0;
  r->MaxElementNameLen = 0;
  r->SharingModeSupported = 3;
}

constexpr cw::Key<Caps> kCapsKeys[] = {cw::key<&Caps::InstanceID>("InstanceID")};

constexpr cw::Property<Caps> kCapsProperties[] = {
    cw::text<&Caps::ElementName>("ElementName"),
    cw::uint16_list<&Caps::RequestedStatesSupported>("RequestedStatesSupported"),
    cw::custom<Caps, mgmt::publish_max_element_name_len<Caps>>("MaxElementNameLen"),
    cw::boolean<&Caps::ElementNameEditSupported>("ElementNameEditSupported"),
    redir::uint16_as_array<&Caps::SharingModeSupported>("SharingModeSupported"),
};

constexpr cw::ClassSpec<Caps> kRedirectionServiceCapabilities{
    .cim_class = "CIM_RedirectionServiceCapabilities",
    .keys = kCapsKeys,
    .properties = kCapsProperties,
    .records = {.enumerate_all = cw::built_in<Caps, 1, set_caps_keys, fill_caps>,
                .fill = fill_caps},
    .messages = {.invoke_not_supported = "Invoke method not supported"},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(RedirectionService, kRedirectionService)

CLASS_MODULE(RedirectionServiceCapabilities, kRedirectionServiceCapabilities)

int PH_Fill_RedirectionService(RedirectionServiceRecord *record, const RedirectionServiceRow *row,
                               int enabled_state) {
  if (!record || !row) return -1;
  return cw::guarded(
      [&] {
        cw::copy_text(record->ElementName, row->ElementName);
        record->RedirectionServiceType = row->RedirectionServiceType;
        record->MaxCurrentEnabledSAPs = row->MaxCurrentEnabledSAPs;
        record->SharingMode = row->SharingMode;
        record->EnabledState = static_cast<uint16_t>(enabled_state);
        int requested = 12;  // Not Applicable
        if (row->RedirectionServiceType == 3 && RDSVC_GetReqStateValue(row->Name, &requested) != 0)
          return -1;
        record->RequestedState = static_cast<uint16_t>(requested);
        return 0;
      },
      [] { return -1; });
}

int PH_Create_RedirectionServiceInstance(RedirectionServiceRecord **array, int *count,
                                         const RedirectionServiceRow *row, const char *system_name,
                                         int enabled_state, int keys_only) {
  R *r = row ? redir::append(array, count) : nullptr;
  if (r) {
    redir::set_scope(*r, kClass, system_name, row->Name);
    if (keys_only || PH_Fill_RedirectionService(r, row, enabled_state) == 0) return 0;
  }
  redir::discard(array, count);
  return -1;
}

int PH_RDServiceRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                   const char *name, const CMPIObjectPath *path, const CMPIArgs *in,
                                   CMPIArgs *out, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  bool done = false;
  *status =
      cw::guarded([&] { return request_state_change(broker, result, name, path, in, out, &done); },
                  [] {
                    return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
                  });
  return done ? 0 : -1;
}

int RDSVC_GetReqStateValue(const char *name, int *value) {
  if (!name || !value) return -1;
  return cw::guarded(
      [&] {
        if (redir::stored_request(kClass, "Name", name, value) != 0) return -1;
        const int v = *value;
        return v == 0 || v == 2 || v == 3 ? 0 : -1;
      },
      [] { return -1; });
}
