// ip_assignment_settingdata: the BMC's IP assignment settings, one row per
// setting (the DHCP and the static one), which the providers only read.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = ip_assignment_settingdata;

// Two 256-byte texts with a 4-byte number between them: 256 + 4 + 256 = 516. The offsets are fixed
// because kFields passes them on as the places of the columns in the record.
static_assert(sizeof(R) == 516);
static_assert(offsetof(R, address_origin) == 256 && offsetof(R, element_name) == 260);

// Each entry takes its type from the member through decltype, so a changed member type reaches the
// table by itself, while the column name is a separate string that must be kept in step by hand.
constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::address_origin)>("address_origin", offsetof(R, address_origin)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

constexpr Kind<ip_assignment_settingdata> kIpAssignmentSettingData =
    kind<ip_assignment_settingdata>("ip_assignment_settingdata", Store::kMain, kFields,
                                    "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kIpAssignmentSettingData;

int db_get_all_ip_assignment_settingdata(DBHandle handle, int* count,
                                         ip_assignment_settingdata** rows) noexcept {
  return smashstore::get_all(handle, kIpAssignmentSettingData, count, rows);
}

// The row comes back as a heap block through the pointer, and the caller releases it with free, as
// db_get_protocol_service does with a block from the same helper.
int db_get_ip_assignment_setting_data(DBHandle handle, const char* instance_id,
                                      ip_assignment_settingdata** row) noexcept {
  return smashstore::get(handle, kIpAssignmentSettingData, {{"instance_id", instance_id}}, row);
}
