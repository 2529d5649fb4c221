// CIM_BootService: the boot service of each managed system, one instance
// per store row (kind boot_service), scoped by the row's
// SystemCreationClassName: "CIM_SPComputerSystem" (any letter case) gives
// the BMC's system name, "CIM_HostComputerSystem" the host's, anything else
// none, which fails the enumeration as any empty key does.  Both names
// must be readable before the rows are.  A get enumerates and matches the
// four keys exactly (the family's get).

#include <strings.h>

#include "Boot.h"

namespace {

struct BootServiceRecord {
  char Name[256];
  char SystemName[256];
  char CreationClassName[256];
  char SystemCreationClassName[256];
  char ElementName[256];
};
using R = BootServiceRecord;
using Row = boot_service;

void fill(R *r, const void *source) {
  if (const auto *row = static_cast<const Row *>(source))
    cw::copy_text(r->ElementName, row->element_name);
}

int enumerate_services(R **array, int *count, int keys_only) {
  char bmc[256], host[256];
  if (PH_GetSPSystemName(bmc) != 0 || PH_GetHostSystemName(host) != 0) return -1;
  cw::Store store;
  Row *rows = nullptr;
  int n = 0;
  if (!store.open() || db_get_all_boot_service(store.get(), &n, &rows) != 0) return -1;
  R *first = n > 0 ? cw::append_records(array, count, n) : nullptr;
  for (int i = 0; first && i < n; ++i) {
    const char *system = "";
    if (strcasecmp(rows[i].system_creation_class_name, "CIM_SPComputerSystem") == 0) system = bmc;
    if (strcasecmp(rows[i].system_creation_class_name, "CIM_HostComputerSystem") == 0)
      system = host;
    cw::copy_text(first[i].Name, rows[i].name);
    cw::copy_text(first[i].SystemName, system);
    cw::copy_text(first[i].CreationClassName, rows[i].creation_class_name);
    cw::copy_text(first[i].SystemCreationClassName, rows[i].system_creation_class_name);
    if (!keys_only) fill(&first[i], &rows[i]);
  }
  std::free(rows);
  return n > 0 && !first ? -1 : 0;
}

constexpr cw::Key<R> kKeys[] = {
    cw::key<&R::Name>("Name"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
};

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kBootService{
    .cim_class = "CIM_BootService",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_services, .fill = fill},
};

}  // namespace

CLASS_MODULE(BootService, kBootService)
