// boot_service_capabilities: what each boot service can do, by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = boot_service_capabilities;
// Reads the boot_service_capabilities table of the main store, either all rows or the one with a
// given key. kFields describes the record to the shared operations, and both calls go through the
// same kind, so they see the same columns.
static_assert(sizeof(R) == 520 && offsetof(R, element_name) == 256);
// The two members after the texts take four bytes each, at 512 and 516, which ends the record at
// 520 without padding.
static_assert(offsetof(R, element_name_edit_supported) == 512);
static_assert(offsetof(R, boot_config_capabilities) == 516);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::element_name_edit_supported)>("element_name_edit_supported",
                                                    offsetof(R, element_name_edit_supported)),
    field<decltype(R::boot_config_capabilities)>("boot_config_capabilities",
                                                 offsetof(R, boot_config_capabilities)),
};

}  // namespace

constexpr Kind<boot_service_capabilities> kBootServiceCapabilities =
    kind<boot_service_capabilities>("boot_service_capabilities", Store::kMain, kFields,
                                    "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kBootServiceCapabilities;

int db_get_all_boot_service_capabilities(DBHandle handle, int* count,
                                         boot_service_capabilities** rows) noexcept {
  return smashstore::get_all(handle, kBootServiceCapabilities, count, rows);
}

// The shorter name is the one callers link against, so it must not be changed to match the list
// call above.
int db_get_boot_service_cap(DBHandle handle, const char* instance_id,
                            boot_service_capabilities** row) noexcept {
  return smashstore::get(handle, kBootServiceCapabilities, {{"instance_id", instance_id}}, row);
}
