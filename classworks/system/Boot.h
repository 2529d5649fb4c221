// What the boot classes share: the boot source record (the boot order
// method validates against it), the lookup of a store row by InstanceID,
// and the exported boot-order functions.

#ifndef SYSTEM_BOOT_H
#define SYSTEM_BOOT_H

#include <cmpift.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "ScopedAccess.h"

// The two boot configurations.
inline constexpr const char *kHostBootConfig = "HostBootConfigSetting";
inline constexpr const char *kSpBootConfig = "SPBootConfigSetting";

struct BootSourceSettingRecord {
  char InstanceID[256];
  char ElementName[256];
  char BootString[256];
  char BIOSBootString[256];
  char StructuredBootString[256];
  uint16_t FailThroughSupported;
};

BMC_BEGIN_C

BMC_EXPORT int PH_Enum_All_BootSourceSetting(BootSourceSettingRecord **records, int *count,
                                             int keys_only);

// Checks a boot order (an array of BootSourceSetting references) for the
// configuration config_id: at least one source, each a stored source of
// that configuration named exactly as stored, none twice; for the BMC's
// configuration the image number of the first source goes to *image.  0,
// or -1 when any check fails.
BMC_EXPORT int PH_ValidateBootSourceSetting(const CMPIArray *sources, const char *config_id,
                                            uint8_t *image);

// Makes a checked boot order the stored one and applies its first source:
// fetches every source through the broker, then replaces the store's boot
// order in one transaction, then sets the host's next boot device or the
// BMC's boot image.  When applying fails the former order is put back.  0,
// or -1 with nothing changed.
BMC_EXPORT int PH_ChangeBootOrderTable(const CMPIBroker *broker, const CMPIContext *context,
                                       const CMPIArray *sources, const char *config_id,
                                       uint8_t image);

// Adds one row (source, place from 1) to the store's boot order.
BMC_EXPORT int UpdateBootOrderTable(DBHandle handle, const char *instance_id, int order);

// Sets the host's boot device for the next boot from a BootString ("PXE",
// "Hard-Disk", "CD/DVD", ...; any other text: no override).  The second
// argument is not used.
BMC_EXPORT int SetBootSourceInIPMI(const char *boot_string, const char *unused);

// Selects the BMC firmware image (1 or 2, 0 automatic) to boot next.
BMC_EXPORT int PH_ChangeBootOrder_SP(uint8_t image);

// The host's boot device selector for the next boot (bits 5-2 of the
// second boot-flag byte) when an override is set, else 0.
BMC_EXPORT int PH_GetCurrentBootDevice(int32_t *device);

BMC_END_C

namespace boot {

// The store row of a class keyed by InstanceID, read by its key (GetOne:
// db_get_<kind>), made into a record (SetKeys, Fill) and handed out only
// when its InstanceID equals the path's exactly.
template <class R, class Row, int (*GetOne)(DBHandle, const char *, Row **),
          void (*SetKeys)(R &, const Row &), void (*Fill)(R *, const void *)>
int keyed_row(R **out, CMPIString **keys) {
  const char *id = keys && keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!out || !id) return -1;
  cw::Store store;
  Row *row = nullptr;
  if (!store.open() || GetOne(store.get(), id, &row) != 0 || !row) {
    std::free(row);
    return -1;
  }
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (r) {
    SetKeys(*r, *row);
    Fill(r, row);
  }
  std::free(row);
  if (!r || std::strncmp(r->InstanceID, id, sizeof r->InstanceID) != 0) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

}  // namespace boot

#endif  // SYSTEM_BOOT_H
