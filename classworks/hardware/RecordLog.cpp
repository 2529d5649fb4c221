// CIM_RecordLog: the BMC's System Event Log as one record log, named
// "IPMI:<BMC system name> SEL Log" (the name its entries carry as their
// LogInstanceID).  Its counts and overwrite policy are the BMC's, read live;
// a SEL hook that fails leaves the values from that step on at zero (and
// ElementName, which is published whenever it is asked for, empty).
//
// The method ClearLog empties the SEL under the job service, like every
// method that changes the BMC: a session that cannot be opened or a clear
// the BMC refuses finishes the job as failed (ReturnValue 2 with the job
// and its error), a job that cannot be recorded answers ReturnValue 2
// without one, and the result is closed in every case.

#include <strings.h>

#include <string>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "JobService.h"
#include "LiveReading.h"
#include "LogRecords.h"
#include "hookgate.h"

namespace {

using R = RecordLogRecord;

constexpr uint8_t kCircular = 1;
constexpr uint8_t kLinear = 0;

int enumerate_log(R **array, int *count, int keys_only) {
  const std::string id = hw::sel_log_id();
  if (id.empty()) return -1;
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  cw::copy_text(r->InstanceID, id.c_str());
  if (!keys_only) PH_Fill_RecordLog(r);
  return 0;
}

bool publish_element_name(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                          const R &r) {
  CMPIValue v;
  v.chars = const_cast<char *>(r.ElementName);
  return cw::set_value(inst, name, v, CMPI_chars);
}

constexpr const char *kKeyNames[] = {"InstanceID"};

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *,
                  const CMPIResult *result, CMPIArgs *out) {
  CMPIString *key = nullptr;
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, kKeyNames, &key, 1, &st) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, "ObjectPath is not valid");
  if (!method || strcasecmp(method, "ClearLog") != 0)
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  PH_ClearLog(b, result, op, nullptr, out, &st);
  return st;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint64<&R::MaxNumberOfRecords>("MaxNumberOfRecords"),
    cw::uint64<&R::CurrentNumberOfRecords>("CurrentNumberOfRecords"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::LogState>("LogState"),
    cw::uint16<&R::OverwritePolicy>("OverwritePolicy"),
    cw::custom<R, publish_element_name>("ElementName"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
};

constexpr cw::ClassSpec<R> kRecordLog{
    .cim_class = "CIM_RecordLog",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_log},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(RecordLog, kRecordLog)

std::string hw::sel_log_id() {
  char name[256] = {};
  if (PH_GetSPSystemName(name) != 0) return "";
  return "IPMI:" + std::string(name) + " SEL Log";
}

void PH_Fill_RecordLog(RecordLogRecord *r) {
  if (!r) return;
  cw::clear_list(r->OperationalStatus);
  hw::Session session;
  uint16_t current = 0, maximum = 0;
  if (!session.open() || CIM_GetNumOfSELEntries(session.get(), &current, 30) != 0 ||
      CIM_GetMaxPossibleSELEntries(session.get(), &maximum, 30) != 0)
    return;
  r->MaxNumberOfRecords = maximum;
  r->CurrentNumberOfRecords = current;
  r->HealthState = 5;
  r->RequestedState = 12;
  cw::copy_text(r->ElementName, "IPMI SEL");
  uint8_t policy = 0xFF;
  if (CIM_GetSELPolicy(session.get(), &policy, 30) != 0) return;
  if (policy == kCircular) {
    r->OverwritePolicy = 2;  // wraps when full
    r->EnabledState = 2;
    r->LogState = 2;
  } else if (policy == kLinear) {
    r->OverwritePolicy = 7;  // never overwrites
    r->LogState = 4;
    r->EnabledState = r->CurrentNumberOfRecords == r->MaxNumberOfRecords ? 6 : 2;
  }
  cw::set_list(r->OperationalStatus, "2");
}

int PH_ClearLog(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *path,
                const void *, CMPIArgs *out, CMPIStatus *status) {
  bool cleared = false;
  CMPIStatus st = cw::run_under_job(b, path, result, out, {.job_name = "ClearLog"}, nullptr, [&] {
    hw::Session session;
    cleared = session.open() && CIM_ClearSEL(session.get(), 30) == 0;
    return cleared;
  });
  if (status) *status = st;
  return cleared ? 0 : -1;
}
