// CIM_Memory: the host's system memory as one logical device, "System
// Memory", when the store counts any memory module; its size comes from the
// memory hook (the SMBIOS tables).  Read only: no create, modify, delete or
// method at all.  BlockSize is published as the uint64 its class declares.

#include <cstdio>
#include <cstdlib>

#include "ClassModule.h"
#include "HostDevice.h"
#include "HostRecords.h"
#include "StoreRows.h"
#include "hookgate.h"

namespace {

using R = MemoryRecord;

int enumerate_memory(R **array, int *count, int keys_only) {
  hw::Store store;
  int modules = 0;
  if (!store.open() || db_get_memory_cnt(store.get(), &modules) != 0) return -1;
  if (modules == 0) return 0;
  char host[256] = {};
  if (PH_GetHostSystemName(host) != 0) return -1;
  device *host_device = nullptr;
  if (db_get_device_bytype(store.get(), 2, &host_device) != 0 || !host_device) {
    std::free(host_device);
    return -1;
  }
  R *r = cw::append_records(array, count, 1);
  bool ok = r != nullptr;
  if (ok) {
    const std::string id = "Memory:IPMI BMC Device." + hw::text_of(host_device->identifier);
    hw::set_host_device_keys(*r, host, "CIM_Memory", id.c_str());
    cw::clear_list(r->OperationalStatus);
    ok = keys_only || PH_Fill_Memory(r) == 0;
  }
  std::free(host_device);
  if (!ok) return -1;
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    hw::nonzero<&R::Access, CMPI_uint16>("Access"),
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::scalar<&R::BlockSize, CMPI_uint64>("BlockSize"),
    cw::uint64<&R::NumberOfBlocks>("NumberOfBlocks"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::boolean<&R::Volatile>("Volatile"),
    cw::uint64<&R::ConsumableBlocks>("ConsumableBlocks"),
};

constexpr cw::ClassSpec<R> kMemory{
    .cim_class = "CIM_Memory",
    .keys = hw::host_device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_memory},
    .instance_key_order = hw::kHostDeviceInstanceKeys,
};

}  // namespace

CLASS_MODULE_READ_ONLY_OWN_FILL(Memory, kMemory)

int PH_Fill_Memory(MemoryRecord *r) {
  if (!r) return -1;
  r->Volatile = 1;
  r->Access = 3;
  r->EnabledState = 2;
  r->RequestedState = 12;
  r->HealthState = 5;
  cw::set_list(r->OperationalStatus, "11");
  cw::copy_text(r->ElementName, "System Memory");
  MemoryInfo info{};
  if (CIM_GetMemoryInfo(&info) != 0) return -1;
  r->BlockSize = info.BlockSize;
  r->NumberOfBlocks = info.NumberOfBlocks;
  r->ConsumableBlocks = info.ConsumableBlocks;
  return 0;
}
