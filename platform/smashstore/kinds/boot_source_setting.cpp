// boot_source_setting: the host's boot devices and the BMC's firmware
// images, by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = boot_source_setting;
// Reads the boot_source_setting table of the main store, whole or by key, and has no call that
// writes. The asserts hold the record to the layout callers use, and kFields carries the same
// members over to columns for both reads.
static_assert(sizeof(R) == 1284);
static_assert(offsetof(R, element_name) == 256 && offsetof(R, boot_string) == 512);
static_assert(offsetof(R, bios_boot_string) == 768 && offsetof(R, structured_boot_string) == 1024);
// Five members of 256 bytes fill the record up to 1280, and this last one adds four, which gives
// 1284.
static_assert(offsetof(R, fail_through_supported) == 1280);

// A new stored member needs an entry here as well as a place in the struct, since a member left
// out has no column.
constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::boot_string)>("boot_string", offsetof(R, boot_string)),
    field<decltype(R::bios_boot_string)>("bios_boot_string", offsetof(R, bios_boot_string)),
    field<decltype(R::structured_boot_string)>("structured_boot_string",
                                               offsetof(R, structured_boot_string)),
    field<decltype(R::fail_through_supported)>("fail_through_supported",
                                               offsetof(R, fail_through_supported)),
};

}  // namespace

constexpr Kind<boot_source_setting> kBootSourceSetting =
    kind<boot_source_setting>("boot_source_setting", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kBootSourceSetting;

int db_get_all_boot_source_setting(DBHandle handle, int* count,
                                   boot_source_setting** rows) noexcept {
  return smashstore::get_all(handle, kBootSourceSetting, count, rows);
}

// The key is unique, so at most one row matches, and it comes back through the pointer that row
// addresses.
int db_get_boot_source_setting(DBHandle handle, const char* instance_id,
                               boot_source_setting** row) noexcept {
  return smashstore::get(handle, kBootSourceSetting, {{"instance_id", instance_id}}, row);
}
