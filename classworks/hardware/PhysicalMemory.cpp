// CIM_PhysicalMemory: the host's memory modules, one instance per installed
// module that the memory-module hook reports from the SMBIOS tables, keyed
// by the Tag "<entity id>:<entity instance>:<slot>" like the physical
// elements.  Read only: no create, modify, delete or method at all.
//
// A hook that fails shows as a host without memory modules (status 0, no
// instance).  FRU texts are published only for modules that carry them;
// Speed and Capacity only when known (not 0).  Enumerations leave closing
// the result to the entry library, as the physical elements do, so a
// client's result is closed exactly once.

#include <cstdlib>

#include "ClassModule.h"
#include "HostRecords.h"
#include "PhysicalElement.h"
#include "hookgate.h"

namespace {

using R = PhysicalMemoryRecord;

int enumerate_modules(R **array, int *count, int keys_only) {
  MemoryModuleInfo *block = nullptr;
  uint16_t n = 0;
  const int rc = CIM_GetAllMemoryModuleInfo(&block, &n, keys_only, 0);
  if (rc != 0 || n == 0 || !block) {
    std::free(block);
    return 0;
  }
  R *first = cw::append_records(array, count, n);
  for (int i = 0; first && i < n; ++i) {
    std::snprintf(first[i].Tag, sizeof first[i].Tag, "%d:%d:%d", block[i].EntityID,
                  block[i].EntityInstance, block[i].Index);
    cw::copy_text(first[i].CreationClassName, "CIM_PhysicalMemory");
    if (!keys_only) PH_Fill_PhysicalMemory(&first[i], &block[i]);
  }
  std::free(block);
  if (!first) return -1;
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Tag>("Tag"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
    hw::nonzero<&R::Speed, CMPI_uint32>("Speed"),
    hw::nonzero<&R::Capacity, CMPI_uint64>("Capacity"),
    cw::text<&R::BankLabel>("BankLabel"),
    cw::uint16<&R::MemoryType>("MemoryType"),
    cw::uint16<&R::FormFactor>("FormFactor"),
    cw::text<&R::Manufacturer>("Manufacturer"),
    cw::text<&R::Model>("Model"),
    cw::text<&R::SerialNumber>("SerialNumber"),
    cw::text<&R::PartNumber>("PartNumber"),
    cw::text<&R::SKU>("SKU"),
};

constexpr cw::ClassSpec<R> kPhysicalMemory{
    .cim_class = "CIM_PhysicalMemory",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_modules},
};

}  // namespace

CLASS_MODULE_READ_ONLY_OWN_FILL(PhysicalMemory, kPhysicalMemory)

int PH_Fill_PhysicalMemory(PhysicalMemoryRecord *r, const MemoryModuleInfo *info) {
  if (!r || !info) return -1;
  r->MemoryType = info->MemoryType;
  r->Capacity = info->Capacity;
  r->Speed = info->SpeedMHz;
  r->FormFactor = info->FormFactor;
  cw::copy_text(r->BankLabel, hw::text_of(info->BankLabel).c_str());
  r->CanBeFRUed = info->HasFRUData;
  if (info->HasFRUData == 1) {
    cw::copy_text(r->Manufacturer, hw::text_of(info->Manufacturer).c_str());
    cw::copy_text(r->Model, hw::text_of(info->Model).c_str());
    cw::copy_text(r->SerialNumber, hw::text_of(info->SerialNumber).c_str());
    cw::copy_text(r->PartNumber, hw::text_of(info->PartNumber).c_str());
    cw::copy_text(r->SKU, hw::text_of(info->SKU).c_str());
  }
  hw::write_element_name(r->ElementName, hw::package_of(info->EntityID), info->EntityID,
                         info->EntityInstance);
  return 0;
}
