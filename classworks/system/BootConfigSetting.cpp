// CIM_BootConfigSetting: the host's and the BMC's boot configuration
// ("HostBootConfigSetting", "SPBootConfigSetting"), one instance per store
// row (kind boot_config_setting); a get reads the row by its InstanceID and
// matches it exactly.
//
// ChangeBootOrder(source) takes an ordered array of BootSourceSetting
// references, makes it the store's boot order and applies its first source
// (BootOrder.cpp).  It runs under the job "ChangeBootOrder", whose Running
// state carries an empty OperationalStatus.  Its answers:
// - a configuration other than the two (any letter case): {6, "Invalid
//   Boot Configuration Instance"}, nothing else;
// - another class or method name: {7, "Method Not Supported"} and
//   ReturnValue 2, without a job;
// - no "source" reference array: {7, "Boot Source Setting is Empty"};
//   sources that do not check out: {7, "Invalid Boot Source Setting
//   Array"}; a change that cannot be made: {7, "Failed in Change Boot
//   Order"}; each after ReturnValue 2 and the job, failed with its error.
// The result is closed on every path that answers a ReturnValue.  Requests
// run one at a time, so two orders never interleave.

#include <strings.h>

#include <mutex>

#include "Boot.h"
#include "JobService.h"

namespace {

struct BootConfigSettingRecord {
  char InstanceID[256];
  char ElementName[256];
};
using R = BootConfigSettingRecord;
using Row = boot_config_setting;

void set_keys(R &r, const Row &row) { cw::copy_text(r.InstanceID, row.instance_id); }

void fill(R *r, const void *source) {
  if (const auto *row = static_cast<const Row *>(source))
    cw::copy_text(r->ElementName, row->element_name);
}

// One boot order change at a time in this process.
std::mutex g_change_boot_order;

CMPIStatus change_boot_order(const CMPIBroker *b, const CMPIContext *ctx, const CMPIArgs *in,
                             const char *config) {
  std::lock_guard lock(g_change_boot_order);
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData source = in ? in->ft->getArg(in, "source", &rc) : CMPIData{};
  if (!in || rc.rc != CMPI_RC_OK || source.type != CMPI_refA || (source.state & CMPI_nullValue) ||
      !source.value.array)
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Boot Source Setting is Empty");
  uint8_t image = 0;
  if (PH_ValidateBootSourceSetting(source.value.array, config, &image) != 0)
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Invalid Boot Source Setting Array");
  if (PH_ChangeBootOrderTable(b, ctx, source.value.array, config, image) != 0)
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Failed in Change Boot Order");
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  const char *names[] = {"InstanceID"};
  CMPIString *keys[1] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, keys, 1, &st) != 0) return st;
  const char *config = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!config ||
      (strcasecmp(config, kHostBootConfig) != 0 && strcasecmp(config, kSpBootConfig) != 0))
    return cw::status(b, CMPI_RC_ERR_NOT_FOUND, "Invalid Boot Configuration Instance");
  CMPIString *cls = op->ft->getClassName(op, nullptr);
  const char *class_name = cls ? cls->ft->getCharPtr(cls, nullptr) : nullptr;
  if (!class_name || strcasecmp(class_name, "CIM_BootConfigSetting") != 0 || !method ||
      strcasecmp(method, "ChangeBootOrder") != 0) {
    cw::job_detail::return_value(result, CMPI_uint32, 2);
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Method Not Supported");
  }
  st = cw::run_under_job(b, op, result, out, {.job_name = "ChangeBootOrder", .initial_status = ""},
                         nullptr, [&] { return change_boot_order(b, ctx, in, config); });
  if (st.rc != CMPI_RC_OK && result) result->ft->returnDone(result);
  return st;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kBootConfigSetting{
    .cim_class = "CIM_BootConfigSetting",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all =
                    cw::store_rows<R, Row, db_get_all_boot_config_setting, set_keys, fill>,
                .fill = fill},
    .overrides = {.invoke = invoke,
                  .get = boot::keyed_row<R, Row, db_get_boot_config_setting, set_keys, fill>},
};

}  // namespace

CLASS_MODULE(BootConfigSetting, kBootConfigSetting)
