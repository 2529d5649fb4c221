// boot_config_setting: the host's and the BMC's boot configuration, by
// InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = boot_config_setting;
// Offers the boot_config_setting table of the main store for reading, whole or one row by its
// unique key. Both calls pass kBootConfigSetting to the shared operations, which learn the columns
// and offsets from kFields.
static_assert(sizeof(R) == 512 && offsetof(R, element_name) == 256);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

constexpr Kind<boot_config_setting> kBootConfigSetting =
    kind<boot_config_setting>("boot_config_setting", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kBootConfigSetting;

// The rows arrive as one array of *count records, which the caller releases with std::free, as
// delete_all does with the boot orders.
int db_get_all_boot_config_setting(DBHandle handle, int* count,
                                   boot_config_setting** rows) noexcept {
  return smashstore::get_all(handle, kBootConfigSetting, count, rows);
}

int db_get_boot_config_setting(DBHandle handle, const char* instance_id,
                               boot_config_setting** row) noexcept {
  return smashstore::get(handle, kBootConfigSetting, {{"instance_id", instance_id}}, row);
}
