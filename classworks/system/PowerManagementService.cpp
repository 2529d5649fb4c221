// CIM_PowerManagementService: the power control of each managed system, one
// instance per store row (kind power_mgt_service), scoped by the row's
// SystemCreationClassName to the host or the BMC.
//
// How it departs from the family:
// - An enumeration gives a row the host's system name when its
//   SystemCreationClassName contains "CIM_HostComputerSystem" and the BMC's
//   when it contains "CIM_SPComputerSystem" (an empty one otherwise, which
//   fails the enumeration as a whole, as any empty key does).  Both names
//   must be readable when there is any row.
// - A get reads the row by Name and SystemCreationClassName, chooses the
//   system name by exact comparison, and matches all four keys.
// - RequestPowerStateChange runs under the job "<Name>_RequestPowerStateChange"
//   (cut to 63 characters) and answers a sint32 ReturnValue.  The service
//   named "SP Power Management Service" reboots the BMC for PowerState 5
//   and refuses every other state; any other service changes the host's
//   chassis power (PH_SetPowerState).  The ManagedElement must be the
//   matching computer system class (any letter case), else the job fails
//   and the request answers {13, "ManagedElement Param is Missing or
//   incorrect"}.  A success leaves "RequestedPowerState  <state>" in
//   /conf/PowerState.ini.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "JobService.h"
#include "PowerManagement.h"
#include "ScopedAccess.h"
#include "SystemHelpers.h"
#include "bmc/command.h"
#include "bmc/sysroot.h"
#include "hookgate.h"

namespace {

struct PowerManagementServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char ElementName[64];
};
using R = PowerManagementServiceRecord;

constexpr const char *kHost = "CIM_HostComputerSystem";
constexpr const char *kBmc = "CIM_SPComputerSystem";
constexpr const char *kBmcService = "SP Power Management Service";

void fill_service(R *r, const void *source) {
  if (const auto *row = static_cast<const power_mgt_service *>(source))
    cw::copy_text(r->ElementName, row->element_name);
}

void set_keys(R &r, const power_mgt_service &row, const char *system_name) {
  cw::copy_text(r.SystemCreationClassName, row.system_creation_class_name);
  cw::copy_text(r.CreationClassName, row.creation_class_name);
  cw::copy_text(r.SystemName, system_name);
  cw::copy_text(r.Name, row.name);
}

int enumerate_services(R **array, int *count, int keys_only) {
  cw::Store store;
  power_mgt_service *rows = nullptr;
  int n = 0;
  if (!store.open() || db_get_all_power_mgt_service(store.get(), &n, &rows) != 0) return -1;
  char host[256], bmc[256];
  int rc = n > 0 && (PH_GetSPSystemName(bmc) != 0 || PH_GetHostSystemName(host) != 0) ? -1 : 0;
  R *first = rc == 0 && n > 0 ? cw::append_records(array, count, n) : nullptr;
  if (rc == 0 && n > 0 && !first) rc = -1;
  for (int i = 0; first && i < n; ++i) {
    const char *system = "";
    if (std::strstr(rows[i].system_creation_class_name, kHost)) system = host;
    if (std::strstr(rows[i].system_creation_class_name, kBmc)) system = bmc;
    set_keys(first[i], rows[i], system);
    if (!keys_only) fill_service(&first[i], &rows[i]);
  }
  std::free(rows);
  return rc;
}

int get_service(R **out, CMPIString **keys) {
  const char *want[4];
  for (int i = 0; i < 4; ++i) {
    want[i] = keys ? cw::string_chars(keys[i]) : nullptr;
    if (!want[i] || !want[i][0]) return -1;
  }
  const char *scc = want[0], *name = want[3];
  cw::Store store;
  power_mgt_service *row = nullptr;
  if (!out || !store.open() || db_get_power_mgt_service(store.get(), name, scc, &row) != 0 ||
      !row) {
    std::free(row);
    return -1;
  }
  char system[256] = "";
  int rc = 0;
  if (std::strcmp(row->system_creation_class_name, kHost) == 0)
    rc = PH_GetHostSystemName(system);
  else if (std::strcmp(row->system_creation_class_name, kBmc) == 0)
    rc = PH_GetSPSystemName(system);
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (r && rc == 0) {
    set_keys(*r, *row, system);
    fill_service(r, row);
    const char *have[] = {r->SystemCreationClassName, r->CreationClassName, r->SystemName, r->Name};
    for (int i = 0; i < 4 && rc == 0; ++i)
      if (std::strncmp(have[i], want[i], 256) != 0) rc = -1;
  }
  std::free(row);
  if (!r || rc != 0) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

// /conf/PowerState.ini: the last power state a client asked for and got.
void remember_power_state(uint16_t state) {
  if (FILE *f = std::fopen(bmc::rooted("/conf/PowerState.ini").c_str(), "w")) {
    std::fprintf(f, "RequestedPowerState  %d", state);
    std::fclose(f);
  }
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  CMPIString *keys[std::size(sys::kScopedKeyNames)] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (sys::method_entry(b, op, method, "RequestPowerStateChange", sys::kScopedKeyNames, keys, &st))
    PH_RequestPowerStateChange(b, result, op, in, out, keys, &st);
  return st;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kPowerManagementService{
    .cim_class = "CIM_PowerManagementService",
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_services, .fill = fill_service},
    .overrides = {.invoke = invoke, .get = get_service},
};

// The checks before the job: {status, message} of the first that fails.
struct Request {
  uint16_t state = 0;
  const char *element_class = nullptr;
  const char *element_name = nullptr;
};

CMPIStatus read_request(const CMPIBroker *b, const CMPIArgs *in, Request *req) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData state = in ? in->ft->getArg(in, "PowerState", &rc) : CMPIData{};
  if (!in || rc.rc != CMPI_RC_OK)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "CMPI_RC_ERR_INVALID_PARAMETER");
  CMPIData element = in->ft->getArg(in, "ManagedElement", &rc);
  if (rc.rc != CMPI_RC_OK || element.type != CMPI_ref || (element.state & CMPI_nullValue) ||
      !element.value.ref)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "ManagedElement Param is Missing");
  const CMPIObjectPath *path = element.value.ref;
  CMPIData name = path->ft->getKey(path, "Name", &rc);
  req->element_name = rc.rc == CMPI_RC_OK && name.type == CMPI_string
                          ? cw::string_chars(name.value.string)
                          : nullptr;
  if (!req->element_name || !req->element_name[0] || (state.state & CMPI_nullValue) ||
      GetUINT16Value(state, &req->state) != 0)
    return cw::status(b, CMPI_RC_ERR_TYPE_MISMATCH, "PowerState Parameter is mismatched");
  req->element_class = cw::string_chars(path->ft->getClassName(path, nullptr));
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

}  // namespace

CLASS_MODULE(PowerManagementService, kPowerManagementService)

int PH_SetPowerState(const char *, int power_state) {
  cw::Session session;
  if (!session.open()) return -1;
  IPMISession *s = session.get();
  int rc = -1;
  switch (power_state) {
    case 1:
    case 2:
      rc = CIM_PowerUp(s, 30);
      break;
    case 5:
      CIM_SoftOff(s, 30);  // the cycle's outcome is that of powering up again
      rc = CIM_PowerUp(s, 30);
      break;
    case 6:
      rc = CIM_PowerOff(s, 30);
      break;
    case 8:
      rc = CIM_SoftOff(s, 30);
      break;
    case 9:
      rc = CIM_PowerCycle(s, 30);
      break;
    case 10:
      rc = CIM_HardReset(s, 30);
      break;
    case 11:
      rc = CIM_DiagnosticInt(s, 30);
      break;
    default:
      break;
  }
  return rc == 0 ? 0 : -1;
}

int PH_RequestPowerStateChange(const CMPIBroker *b, const CMPIResult *result,
                               const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                               CMPIString **keys, CMPIStatus *status) {
  return cw::guarded(
      [&] {
        const char *service = keys ? cw::string_chars(keys[3]) : nullptr;
        char job[64];
        std::snprintf(job, sizeof job, "%s_RequestPowerStateChange", service ? service : "");
        const bool bmc = service && std::strcmp(service, kBmcService) == 0;
        Request req;
        CMPIStatus wrong_element{CMPI_RC_OK, nullptr};
        CMPIStatus st = cw::run_under_job(
            b, op, result, out, {job, "2", CMPI_sint32}, [&] { return read_request(b, in, &req); },
            [&] {
              if (!req.element_class || strcasecmp(req.element_class, bmc ? kBmc : kHost) != 0) {
                wrong_element = cw::status(b, CMPI_RC_ERR_TYPE_MISMATCH,
                                           "ManagedElement Param is Missing or incorrect");
                return false;
              }
              bool done = bmc ? req.state == 5 && bmc_system("reboot") == 0
                              : PH_SetPowerState(req.element_name, req.state) == 0;
              if (done) remember_power_state(req.state);
              return done;
            });
        if (wrong_element.rc != CMPI_RC_OK) st = wrong_element;
        if (status) *status = st;
        return st.rc == CMPI_RC_OK ? 0 : -1;
      },
      [&] {
        if (status) *status = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
        return -1;
      });
}
