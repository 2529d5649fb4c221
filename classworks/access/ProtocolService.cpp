// CIM_ProtocolService: the BMC's network services (web, HTTP, HTTPS, CLP,
// SSH, Telnet, KVM and the three media redirection services), one per row
// of the store's protocol_service table, scoped to the BMC, with the
// method RequestStateChange (2 enable, 3 disable, 11 reset) run under a
// job.
//
// The store gives each service its Name, texts and limits; its state is
// read live (see ProtocolService.h): a service whose state cannot be read,
// or a Name this module does not know, fails the whole enumeration, while
// names-only enumerations do not read states.  PH_Fill_ProtocolService
// answers whether the fill succeeded.  A get reads the one row of the
// Name.  A failed state change answers status 1 with its message after
// ReturnValue 2 and the job; when no job can be made nothing is changed,
// the answer is ReturnValue 2 with status 0 and the exported body answers
// -1.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AccessCommon.h"
#include "JobService.h"
#include "ProtocolService.h"

namespace {

using R = ProtocolServiceRecord;
constexpr const char *kClass = "CIM_ProtocolService";

void set_live_state(R &r, bool enabled) {
  r.EnabledState = enabled ? 2 : 3;
  r.HealthState = enabled ? 5 : 0;
  cw::clear_list(r.OperationalStatus);
  r.OperationalStatus[0] = enabled ? 11 : 10;
}

bool is_http(const char *name) {
  for (const char *http : mgmt::kHttpServices)
    if (std::strcmp(name, http) == 0) return true;
  return false;
}

int fill(R *r, const protocol_service *row) {
  if (!r || !row) return -1;
  cw::copy_text(r->ElementName, row->element_name);
  cw::copy_text(r->OtherProtocol, row->other_protocol);
  cw::clear_list(r->OperationalStatus);
  r->Protocol = static_cast<uint16_t>(row->protocol);
  r->MaxConnections = static_cast<uint16_t>(row->max_connections);
  r->RequestedState = static_cast<uint16_t>(row->requested_state);
  r->EnabledState = static_cast<uint16_t>(row->enabled_state);
  r->HealthState = static_cast<uint16_t>(row->health_state);
  if (const mgmt::ConfiguredService *service = mgmt::configured_service(r->Name)) {
    int state = 0;
    if (PH_Get_ProtocolService_EnabledState(&state, service->section) != 0) return -1;
    set_live_state(*r, state != 0);
  } else if (std::strcmp(r->Name, mgmt::kClpService) == 0) {
    set_live_state(*r, PH_IsClpshelldRunning() == 0);
  } else if (is_http(r->Name)) {
    cw::set_list(r->OperationalStatus, row->operational_status);
  } else {
    return -1;
  }
  return 0;
}

int enumerate_all(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateDBHandle(&handle) != 0) return -1;
  protocol_service *rows = nullptr;
  int n = 0;
  int rc = db_get_all_protocol_service(handle, &n, &rows);
  PH_CloseDBHandle(handle);
  if (rc != 0) return -1;
  R *first = n > 0 ? cw::append_records(array, count, n) : nullptr;
  bool ok = n <= 0 || first;
  for (int i = 0; ok && i < n; ++i) {
    mgmt::set_scope(first[i], kClass, system_name, rows[i].name);
    if (!keys_only) ok = fill(&first[i], &rows[i]) == 0;
  }
  std::free(rows);
  if (!ok) return -1;
  return 0;
}

// The row of the Name key, filled; found only when every key matches.
int get(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  for (int i = 0; i < 4; ++i)
    if (!keys[i]) return -1;
  char system_name[256];
  const char *name = keys[3]->ft->getCharPtr(keys[3], nullptr);
  if (!name || PH_GetSPSystemName(system_name) != 0) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateDBHandle(&handle) != 0) return -1;
  protocol_service row{};
  int rc = db_get_protocol_service(handle, name, &row);
  PH_CloseDBHandle(handle);
  if (rc != 0) return -1;
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  mgmt::set_scope(*r, kClass, system_name, row.name);
  if (fill(r, &row) != 0 || !cw::keys_match(cw::scoped_keys<R>, *r, keys)) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

// The method under its job; *changed tells whether the service was
// changed (a job that cannot be made answers status 0 with nothing done).
CMPIStatus request_state_change(const CMPIBroker *b, const CMPIResult *result,
                                const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                                CMPIString **keys, bool *changed) {
  const std::string name = keys[3]->ft->getCharPtr(keys[3], nullptr);
  char job_name[64];
  std::snprintf(job_name, sizeof job_name, "%s_RequestStateChange", name.c_str());
  uint16_t requested = 0;
  auto check = [&]() -> CMPIStatus {
    if (!in || in->ft->getArgCount(in, nullptr) == 0)
      return cw::status(b, CMPI_RC_ERR_FAILED, "Input Parameter is empty");
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData value = in->ft->getArg(in, "RequestedState", &rc);
    if (rc.rc != CMPI_RC_OK)
      return cw::status(b, CMPI_RC_ERR_FAILED, "RequestedState parameter value is invalid");
    if (GetUINT16Value(value, &requested) != 0)
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "RequestedState Parameter is Invalid");
    return CMPIStatus{CMPI_RC_OK, nullptr};
  };
  auto work = [&]() -> CMPIStatus {
    if (requested != 2 && requested != 3 && requested != 11)
      return cw::status(b, CMPI_RC_ERR_FAILED, "Invalid Parameter value");
    char message[128] = {};
    if (PH_RequestStateChange_DB(requested, name.c_str(), message) != 0)
      return cw::status(b, CMPI_RC_ERR_FAILED, message);
    *changed = true;
    return CMPIStatus{CMPI_RC_OK, nullptr};
  };
  return cw::run_under_job(
      b, op, result, out,
      {.job_name = job_name, .answer_early_failures = cw::EarlyFailure::kReturnValue}, check, work);
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, cw::scoped_key_names.data(), keys, 4, &st) != 0) return st;
  R *service = nullptr;
  int found = get(&service, keys);
  std::free(service);
  if (found != 0) return cw::status(b, CMPI_RC_ERR_FAILED, "Failed to Get Instance");
  if (!method || strcasecmp(method, "RequestStateChange") != 0)
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  PH_ProtocolServiceRequestStateChange(b, result, op, in, out, keys, &st);
  return st;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::OtherProtocol>("OtherProtocol"),
    cw::uint16<&R::Protocol>("Protocol"),
    cw::uint16<&R::MaxConnections>("MaxConnections"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
};

constexpr cw::ClassSpec<R> kProtocolService{
    .cim_class = kClass,
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.invoke = invoke, .get = get},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(ProtocolService, kProtocolService)

int PH_Fill_ProtocolService(ProtocolServiceRecord *record, const protocol_service *row) {
  return cw::guarded([&] { return fill(record, row); }, [] { return -1; });
}

int PH_ProtocolServiceRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                         const CMPIObjectPath *path, const CMPIArgs *in,
                                         CMPIArgs *out, CMPIString **keys, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  if (!broker || !keys || !keys[3]) {
    *status = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
    return -1;
  }
  bool changed = false;
  *status = cw::guarded(
      [&] { return request_state_change(broker, result, path, in, out, keys, &changed); },
      [] {
        return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      });
  return changed ? 0 : -1;
}
