// CIM_Processor: the host's processors, one instance per populated socket
// that the processor hook reports from the SMBIOS tables, scoped to the
// host.  Read only: the class offers no create, modify, delete or method
// at all (the entry library answers those).
//
// Zero values are left out (an unknown clock speed is not 0 MHz), and
// OtherFamilyDescription is published, empty, only for family 1 (Other).
// A clock speed the tables give as negative counts as unknown.  When the
// host's name cannot be read the processors cannot be published.

#include <cstdio>
#include <cstdlib>

#include "ClassModule.h"
#include "HostDevice.h"
#include "HostRecords.h"
#include "hookgate.h"

namespace {

using R = ProcessorRecord;

// The hook's block of processor records, freed however the call ended.
struct ProcessorBlock {
  ProcessorInfo *records = nullptr;
  uint16_t count = 0;
  ~ProcessorBlock() { std::free(records); }
};

int enumerate_processors(R **array, int *count, int keys_only) {
  ProcessorBlock block;
  if (CIM_GetProcessorInfo(&block.records, &block.count, keys_only, 0) != 0) return -1;
  if (block.count == 0) return 0;
  if (!block.records) return -1;
  char host[256] = {};
  PH_GetHostSystemName(host);  // no name leaves SystemName empty, and the instance unmade
  R *first = cw::append_records(array, count, block.count);
  if (!first) return -1;
  for (int i = 0; i < block.count; ++i) {
    R &r = first[i];
    const ProcessorInfo &info = block.records[i];
    char id[64];
    std::snprintf(id, sizeof id, "%d:%d:%d:Processor", info.EntityID, info.EntityInstance,
                  info.Index);
    hw::set_host_device_keys(r, host, "CIM_Processor", id);
    cw::clear_list(r.OperationalStatus);
    if (!keys_only && PH_Fill_Processor(&r, &info) != 0) return -1;
  }
  return 0;
}

bool publish_other_family(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                          const R &r) {
  if (r.Family != 1) return true;
  CMPIValue v;
  v.chars = const_cast<char *>(r.OtherFamilyDescription);
  return cw::set_value(inst, name, v, CMPI_chars);
}

constexpr cw::Property<R> kProperties[] = {
    hw::nonzero<&R::Family, CMPI_uint16>("Family"),
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    hw::nonzero<&R::CurrentClockSpeed, CMPI_uint32>("CurrentClockSpeed"),
    hw::nonzero<&R::MaxClockSpeed, CMPI_uint32>("MaxClockSpeed"),
    hw::nonzero<&R::ExternalBusClockSpeed, CMPI_uint32>("ExternalBusClockSpeed"),
    hw::nonzero<&R::CPUStatus, CMPI_uint16>("CPUStatus"),
    hw::nonzero<&R::EnabledState, CMPI_uint16>("EnabledState"),
    hw::nonzero<&R::RequestedState, CMPI_uint16>("RequestedState"),
    hw::nonzero<&R::HealthState, CMPI_uint16>("HealthState"),
    cw::custom<R, publish_other_family>("OtherFamilyDescription"),
};

constexpr cw::ClassSpec<R> kProcessor{
    .cim_class = "CIM_Processor",
    .keys = hw::host_device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_processors},
    .instance_key_order = hw::kHostDeviceInstanceKeys,
};

uint32_t speed(int32_t mhz) { return mhz > 0 ? static_cast<uint32_t>(mhz) : 0; }

}  // namespace

CLASS_MODULE_READ_ONLY_OWN_FILL(Processor, kProcessor)

int PH_Fill_Processor(ProcessorRecord *r, const ProcessorInfo *info) {
  if (!r || !info) return -1;
  r->Family = info->Family;
  r->CurrentClockSpeed = speed(info->CurrentSpeedMHz);
  r->MaxClockSpeed = speed(info->MaxSpeedMHz);
  r->ExternalBusClockSpeed = speed(info->ExternalClockMHz);
  r->CPUStatus = info->CPUStatus;
  r->EnabledState = info->EnabledState;
  r->RequestedState = 12;
  r->HealthState = 5;
  cw::copy_text(r->ElementName, "Processor");
  cw::set_list(r->OperationalStatus, "11");
  r->OtherFamilyDescription[0] = '\0';
  return r->OperationalStatus[0] == 11 ? 0 : -1;
}
