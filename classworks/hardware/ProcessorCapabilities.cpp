// CIM_ProcessorCapabilities: one built-in instance that carries the core
// and thread counts of the host's first processor.  When the processor hook
// fails or reports no processor the counts are 0 and the instance is
// published all the same.

#include <cstdlib>

#include "ElementCapabilities.h"
#include "HostRecords.h"
#include "hookgate.h"

namespace {

using R = ProcessorCapabilitiesRecord;

void set_keys(R &r, int) { cw::copy_text(r.InstanceID, "Processor Capabilities1"); }

void fill(R *r, const void *) { PH_Fill_ProcessorCapabilities(r); }

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kOwn[] = {
    cw::uint16<&R::NumberOfProcessorCores>("NumberOfProcessorCores"),
    cw::uint16<&R::NumberOfHardwareThreads>("NumberOfHardwareThreads"),
};
constexpr auto kProperties = hw::capabilities_properties<R>(kOwn);

constexpr cw::ClassSpec<R> kProcessorCapabilities{
    .cim_class = "CIM_ProcessorCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_keys, fill>},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(ProcessorCapabilities, kProcessorCapabilities)

int PH_Fill_ProcessorCapabilities(ProcessorCapabilitiesRecord *r) {
  if (!r) return -1;
  cw::clear_list(r->RequestedStatesSupported);
  cw::copy_text(r->ElementName, "Processor Capabilities");
  r->ElementNameEditSupported = 0;
  ProcessorInfo *records = nullptr;
  uint16_t count = 0;
  const int rc = CIM_GetProcessorInfo(&records, &count, 0, 0);
  if (rc == 0 && count > 0 && records) {
    r->NumberOfProcessorCores = records[0].CoreCount;
    r->NumberOfHardwareThreads = records[0].ThreadCount;
  }
  std::free(records);
  return rc == 0 ? 0 : -1;
}
