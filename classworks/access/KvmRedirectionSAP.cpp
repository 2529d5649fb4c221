// CIM_KVMRedirectionSAP: the one access point of the KVM server kvmhostd,
// scoped to the BMC, with the method RequestStateChange run under a job.
//
// Its state is the KVM service's (the BMC's service configuration, service
// mask 2): Disabled (3) while the service is disabled, else Enabled (2)
// while a KVM session is active and Enabled but Offline (6) when none is.
// RequestedState is the last state a RequestStateChange asked (the store's
// req_state_change row; none asked reads 0).  When the configuration or a
// stored state it does not know cannot be read the instance fails, and
// with it the enumeration and the get; PH_Fill_KVMRedirectionSAP answers
// whether it succeeded.
//
// RequestStateChange acts only on the access point the path names ({4,
// "Given instance does not exist"} otherwise): 2 starts the KVM server
// unless it runs (the service must be enabled: else status 200 "Service is
// not enabled"), 6 restarts it, both through its init script; any other
// state, or a step that fails, ends the job in Exception with ReturnValue
// 2.  The requested state is recorded once the change is made.

#include <cstdio>

#include "AccessCommon.h"
#include "IpmiSession.h"
#include "ProtocolService.h"
#include "Redirection.h"
#include "ScopedAccess.h"
#include "bmc/command.h"
#include "hookgate.h"

namespace {

using R = KVMRedirectionSAPRecord;
constexpr const char *kClass = "CIM_KVMRedirectionSAP";
constexpr const char *kInitScript = "/etc/init.d/kvmhostd.sh";
constexpr uint32_t kKvmMask = 2;
constexpr int kTimeout = 30;

int get_kvm_conf(IPMISession *session, mgmt::ServiceReply *reply) {
  *reply = mgmt::ServiceReply{};
  return CIM_GetServiceConf(session, kKvmMask, &reply->conf, kTimeout);
}

int fill(R *r) {
  if (!r) return -1;
  cw::Session session;
  mgmt::ServiceReply reply;
  if (!session.open() || get_kvm_conf(session.get(), &reply) != 0) return -1;
  int active = 255;  // the service is disabled
  if (reply.conf.CurrentState == 1) {
    const uint8_t sessions = reply.conf.CurrentActiveSession;
    if (CIM_GetUnmaskedServiceConfValue(&sessions, 1, &active) != 0) return -1;
  }
  cw::copy_text(r->ElementName, "KVM Redirection Access Point");
  r->EnabledState = active == 0 ? 6 : active == 255 ? 3 : 2;
  int requested = 0;
  if (KVMSAP_GetReqStateValue(&requested) != 0) return -1;
  r->RequestedState = static_cast<uint16_t>(requested);
  r->KVMProtocol = 2;
  r->OtherKVMProtocol[0] = '\0';
  return 0;
}

// The one access point's keys; false when the BMC's name cannot be read.
bool set_keys(R &r) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return false;
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", "KVMRedirectionSAP", 1);
  redir::set_scope(r, kClass, system_name, name);
  return true;
}

int enumerate_all(R **array, int *count, int keys_only) {
  R one{};
  if (!set_keys(one) || (!keys_only && fill(&one) != 0)) return -1;
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  *r = one;
  return 0;
}

// Steps of the change, once the job runs.
bool change_state(IPMISession *session, DBHandle store, uint16_t state, CMPIStatus *note,
                  const CMPIBroker *b) {
  mgmt::ServiceReply reply;
  if (get_kvm_conf(session, &reply) != 0) return false;
  char command[64];
  if (state == 2) {
    if (reply.conf.CurrentState != 1) {
      *note = cw::status(b, static_cast<CMPIrc>(200), "Service is not enabled");
      return false;
    }
    unsigned char running = 0;
    if (PH_IsKVMServiceRunning(&running) != 0) return false;
    std::snprintf(command, sizeof command, "%s start", kInitScript);
    if (!running && !mgmt::command_succeeded(bmc_system(command))) return false;
  } else if (state == 6) {
    std::snprintf(command, sizeof command, "%s restart", kInitScript);
    if (reply.conf.CurrentState != 1 || !mgmt::command_succeeded(bmc_system(command))) return false;
  } else {
    return false;
  }
  return redir::store_request(store, kClass, "", "", state) == 0;
}

CMPIStatus request_state_change(const CMPIBroker *b, const CMPIResult *result,
                                const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                                bool *done) {
  *done = false;
  cw::Session session;
  cw::Store store;
  if (!session.open() || !store.open()) {
    redir::answer_failed(result);
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  uint16_t state = 0;
  return redir::run_with_note(
      b, op, result, out,
      {.job_name = "KVMRD_RequestStateChange",
       .answer_early_failures = cw::EarlyFailure::kReturnValue},
      [&] { return redir::requested_state(b, in, &state); },
      [&](CMPIStatus *note) {
        return *done = change_state(session.get(), store.get(), state, note, b);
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
  R one{};
  if (!set_keys(one) || !cw::keys_match(cw::name_first_scoped_keys<R>, one, keys))
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Given instance does not exist");
  PH_KVMRDRequestStateChange(b, result, op, in, out, &st);
  return st;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::KVMProtocol>("KVMProtocol"),
    cw::text<&R::OtherKVMProtocol>("OtherKVMProtocol"),
};

constexpr cw::ClassSpec<R> kKVMRedirectionSAP{
    .cim_class = kClass,
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(KVMRedirectionSAP, kKVMRedirectionSAP)

int PH_Fill_KVMRedirectionSAP(KVMRedirectionSAPRecord *record) {
  return cw::guarded([&] { return fill(record); }, [] { return -1; });
}

int PH_KVMRDRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                               const CMPIObjectPath *path, const CMPIArgs *in, CMPIArgs *out,
                               CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  bool done = false;
  *status = cw::guarded([&] { return request_state_change(broker, result, path, in, out, &done); },
                        [] {
                          return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
                        });
  return status->rc == CMPI_RC_OK && done ? 0 : -1;
}

int PH_IsKVMServiceRunning(unsigned char *running) {
  if (!running) return -1;
  return cw::guarded(
      [&] {
        char command[128];
        std::snprintf(command, sizeof command, "ps ex | grep '%s' | grep -v 'grep'", "kvmhostd");
        bool found = false;
        if (mgmt::probe_process(command, "kvmhostd", nullptr, &found) != 0) return -1;
        *running = found ? 1 : 0;
        return 0;
      },
      [] { return -1; });
}

int KVMSAP_GetReqStateValue(int *value) {
  if (!value) return -1;
  return cw::guarded(
      [&] {
        if (redir::stored_request(kClass, nullptr, nullptr, value) != 0) return -1;
        const int v = *value;
        return v == 0 || v == 2 || v == 3 || v == 6 ? 0 : -1;
      },
      [] { return -1; });
}
