// CIM_TextRedirectionSAP and CIM_TextRedirectionService: the BMC's
// serial-over-LAN console, one access point and one service, kept in the
// store's textSAP and trs rows, with the method RequestStateChange run
// under a job (see SolConsole.cpp for the changes themselves).
//
// The access point is Disabled (3) when its row says so, otherwise Enabled
// (2) while a console session is active (the session's marker file
// /tmp/solsessionactive1 exists, a trusted file: one another user planted
// there does not count) and Enabled but Offline (6) when none is.
// A get reads the row of the Name key.  The service's states are what its
// row holds; a store without a service row fails its enumeration, and a
// store holding several service rows still has the one service.
//
// RequestStateChange acts only on the instance the path names: a path
// whose keys name no instance is answered {4, "Given instance does not
// exist"} and changes nothing.  The access point accepts only 6 (end the
// session), the service 2 and 3; any other state, or a change that could
// not be made, ends the job in Exception with ReturnValue 2 and status 0.

#include <fcntl.h>
#include <unistd.h>

#include "BmcAccess.h"
#include "Redirection.h"
#include "ScopedAccess.h"
#include "bmc/trusted_file.h"

namespace {

using Sap = TextRedirectionSAPRecord;
using Service = TextRedirectionServiceRecord;
constexpr const char *kSapClass = "CIM_TextRedirectionSAP";
constexpr const char *kServiceClass = "CIM_TextRedirectionService";

bool session_active() {
  int fd = bmc_file_open("/tmp/solsessionactive1", O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void fill_sap(Sap *r, const void *source) {
  const auto *row = static_cast<const textSAP *>(source);
  if (!row) return;
  cw::copy_text(r->ElementName, row->element_name);
  cw::copy_text(r->SessionTerminateSequence, row->session_terminate_sequence);
  r->RequestedState = static_cast<uint16_t>(row->requested_state);
  r->TextFlowType = static_cast<uint16_t>(row->text_flow_type);
  r->EnabledState = row->enabled_state == 3 ? 3 : session_active() ? 2 : 6;
}

// The access point's record from its row; nullptr when the BMC's name
// cannot be read or no memory.
Sap *sap_from(const textSAP &row, Sap **array, int *count, bool keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return nullptr;
  Sap *r = cw::append_records(array, count, 1);
  if (!r) return nullptr;
  redir::set_scope(*r, kSapClass, system_name, row.name);
  if (!keys_only) fill_sap(r, &row);
  return r;
}

int enumerate_saps(Sap **array, int *count, int keys_only) {
  cw::Store store;
  textSAP row{};
  if (!store.open() || db_get_all_textSAP(store.get(), &row) != 0) return -1;
  return sap_from(row, array, count, keys_only) ? 0 : -1;
}

// The row of the Name key; found only when every key matches.
int get_sap(Sap **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  for (int i = 0; i < 4; ++i)
    if (!keys[i] || !*keys[i]->ft->getCharPtr(keys[i], nullptr)) return -1;
  cw::Store store;
  textSAP row{};
  if (!store.open() ||
      db_get_textSAP(store.get(), keys[0]->ft->getCharPtr(keys[0], nullptr), &row) != 0)
    return -1;
  Sap *r = nullptr;
  int count = 0;
  if (!sap_from(row, &r, &count, false) ||
      !cw::keys_match(cw::name_first_scoped_keys<Sap>, *r, keys)) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

void fill_service(Service *r, const void *source) {
  const auto *row = static_cast<const trs *>(source);
  if (!row) return;
  cw::copy_text(r->ElementName, row->element_name);
  r->MaxCurrentEnabledSAPs = static_cast<uint16_t>(row->max_current_enabled_saps);
  r->EnabledState = static_cast<uint16_t>(row->enabled_state);
  r->RequestedState = static_cast<uint16_t>(row->requested_state);
  r->SharingMode = static_cast<uint16_t>(row->sharing_mode);
  r->RedirectionServiceType = static_cast<uint16_t>(row->redirection_service_type);
}

int enumerate_services(Service **array, int *count, int keys_only) {
  cw::Store store;
  trs row{};
  int rows = 0;
  char system_name[256];
  if (!store.open() || db_get_trs(store.get(), &row, &rows) != 0 || rows <= 0 ||
      PH_GetSPSystemName(system_name) != 0)
    return -1;
  Service *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  redir::set_scope(*r, kServiceClass, system_name, row.name);
  if (!keys_only) fill_service(r, &row);
  return 0;
}

// The method body of either class: the job, its name and the states it
// accepts with the change that makes them.
CMPIStatus request_state_change(const CMPIBroker *b, const CMPIResult *result,
                                const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                                const char *job_name, bool (*accepted)(uint16_t),
                                int (*change)(int), bool *done) {
  uint16_t state = 0;
  *done = false;
  return cw::run_under_job(
      b, op, result, out,
      {.job_name = job_name, .answer_early_failures = cw::EarlyFailure::kReturnValue},
      [&] { return redir::requested_state(b, in, &state); },
      [&] { return *done = accepted(state) && change(state) == 0; });
}

// The InvokeMethod entry: the method, then the instance the path names.
template <class R, int (*Get)(R **, CMPIString **),
          int (*Body)(const CMPIBroker *, const CMPIResult *, const CMPIObjectPath *,
                      const CMPIArgs *, CMPIArgs *, CMPIStatus *)>
CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  if (!redir::is_request_state_change(method))
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  CMPIString *keys[4];
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (redir::scoped_key_values(b, op, keys, &st) != 0) return st;
  R *instance = nullptr;
  const int found = Get(&instance, keys);
  std::free(instance);
  if (found != 0)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Given instance does not exist");
  Body(b, result, op, in, out, &st);
  return st;
}

constexpr cw::Property<Sap> kSapProperties[] = {
    cw::text<&Sap::ElementName>("ElementName"),
    cw::text<&Sap::SessionTerminateSequence>("SessionTerminateSequence"),
    cw::uint16<&Sap::EnabledState>("EnabledState"),
    cw::uint16<&Sap::RequestedState>("RequestedState"),
    cw::uint16<&Sap::TextFlowType>("TextFlowType"),
};

constexpr cw::Property<Service> kServiceProperties[] = {
    cw::text<&Service::ElementName>("ElementName"),
    cw::uint16<&Service::MaxCurrentEnabledSAPs>("MaxCurrentEnabledSAPs"),
    cw::uint16<&Service::EnabledState>("EnabledState"),
    cw::uint16<&Service::RequestedState>("RequestedState"),
    cw::uint16<&Service::SharingMode>("SharingMode"),
    redir::uint16_as_array<&Service::RedirectionServiceType>("RedirectionServiceType"),
};

int get_service(Service **out, CMPIString **keys);

constexpr cw::ClassSpec<Sap> kTextRedirectionSAP{
    .cim_class = kSapClass,
    .keys = cw::name_first_scoped_keys<Sap>,
    .properties = kSapProperties,
    .records = {.enumerate_all = enumerate_saps, .fill = fill_sap},
    .overrides = {.invoke = invoke<Sap, get_sap, PH_TextSAPRequestStateChange>, .get = get_sap},
};

constexpr cw::ClassSpec<Service> kTextRedirectionService{
    .cim_class = kServiceClass,
    .keys = cw::name_first_scoped_keys<Service>,
    .properties = kServiceProperties,
    .records = {.enumerate_all = enumerate_services, .fill = fill_service},
    .overrides = {.invoke = invoke<Service, get_service, PH_TextRedirServiceRequestStateChange>},
};

int get_service(Service **out, CMPIString **keys) {
  return cw::Family<kTextRedirectionService>::get(out, keys);
}

int body(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *op,
         const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status, const char *job_name,
         bool (*accepted)(uint16_t), int (*change)(int)) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  bool done = false;
  *status = cw::guarded(
      [&] {
        return request_state_change(b, result, op, in, out, job_name, accepted, change, &done);
      },
      [] {
        return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      });
  return status->rc == CMPI_RC_OK && done ? 0 : -1;
}

}  // namespace

CLASS_MODULE(TextRedirectionSAP, kTextRedirectionSAP)
CLASS_MODULE(TextRedirectionService, kTextRedirectionService)

int PH_TextSAPRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                 const CMPIObjectPath *path, const CMPIArgs *in, CMPIArgs *out,
                                 CMPIStatus *status) {
  return body(
      broker, result, path, in, out, status, "TextSAP_RequestStateChange",
      [](uint16_t state) { return PH_CheckRequestedStates(state) == 0; },
      PH_HandleRequestStateChange);
}

int PH_TextRedirServiceRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                          const CMPIObjectPath *path, const CMPIArgs *in,
                                          CMPIArgs *out, CMPIStatus *status) {
  return body(
      broker, result, path, in, out, status, "TextRedirectionService_RequestStateChange",
      [](uint16_t state) { return state == 2 || state == 3; }, PH_HandleTRSRequestStateChange);
}
