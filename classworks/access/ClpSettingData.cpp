// CIM_CLPSettingData: the CLP's two built-in setting sets, "CLPSettingData1"
// (the defaults) and "CLPSettingData2" (the optional configuration, which
// differs only in its name and OutputFormat 5).  A get that finds neither
// answers "Failed to Enumerate Instance".

#include <cstdio>

#include "ClpService.h"

namespace {

struct CLPSettingDataRecord {
  char InstanceID[64];
  char ElementName[64];
  char CurrentDefaultTarget[64];
  uint16_t KeepTime;
  uint8_t WaitBehavior;
  uint16_t OutputFormat;
  uint16_t OutputVerbosity;
  char OutputLanguage[64];
  uint16_t OutputPosition;
  uint16_t OutputOrder;
  uint32_t OutputCount;
  char DisplayOption[64];
};
using R = CLPSettingDataRecord;

void set_keys(R &r, int i) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "%s%d", "CLPSettingData", i + 1);
}

// Instance 1 holds the CLP's standard output settings (text output), which
// clients know by the element name "Specification Defaults"; instance 2 the
// optional ones (XML output, OutputFormat 5).
void fill(R *r, const void *) {
  const bool optional = r->InstanceID[sizeof "CLPSettingData" - 1] == '2';
  cw::copy_text(r->ElementName, optional ? "Optional Configurations" : "Specification Defaults");
  cw::copy_text(r->CurrentDefaultTarget, "/");
  cw::copy_text(r->OutputLanguage, "eng");
  cw::copy_text(r->DisplayOption, "all");
  r->KeepTime = 300;
  r->WaitBehavior = 0;
  r->OutputFormat = optional ? 5 : 2;
  r->OutputVerbosity = 3;
  r->OutputPosition = 2;
  r->OutputOrder = 2;
  r->OutputCount = 4294967295u;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr auto kProperties = mgmt::join(
    std::array<cw::Property<R>, 4>{
        cw::text<&R::ElementName>("ElementName"),
        cw::text<&R::CurrentDefaultTarget>("CurrentDefaultTarget"),
        cw::text<&R::DisplayOption>("DisplayOption"),
        cw::text<&R::OutputLanguage>("OutputLanguage"),
    },
    mgmt::kClpOutputSettings<R>);

constexpr cw::ClassSpec<R> kClpSettingData{
    .cim_class = "CIM_CLPSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 2, set_keys, fill>, .fill = fill},
    .messages = {.get_failed = "Failed to Enumerate Instance"},
};

}  // namespace

CLASS_MODULE(CLPSettingData, kClpSettingData)
