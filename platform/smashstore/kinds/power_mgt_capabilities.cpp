// power_mgt_capabilities: the power changes and states each power
// management service supports, by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = power_mgt_capabilities;
// Two 256-byte texts fill the first 512 bytes. Three members of 64 bytes each follow at 512, 576
// and 640, so the record ends at 640 + 64 = 704.
static_assert(sizeof(R) == 704);
static_assert(offsetof(R, element_name) == 256 && offsetof(R, power_change_capabilities) == 512);
static_assert(offsetof(R, power_states_supported) == 576);
static_assert(offsetof(R, requested_power_states_supported) == 640);

// The three 64-byte members are described by their declared types, so the table needs no widths
// written out. The offsets must be those of the same member as the type, or a column would be read
// with the wrong shape.
constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::power_change_capabilities)>("power_change_capabilities",
                                                  offsetof(R, power_change_capabilities)),
    field<decltype(R::power_states_supported)>("power_states_supported",
                                               offsetof(R, power_states_supported)),
    field<decltype(R::requested_power_states_supported)>(
        "requested_power_states_supported", offsetof(R, requested_power_states_supported)),
};

}  // namespace

constexpr Kind<power_mgt_capabilities> kPowerMgtCapabilities =
    kind<power_mgt_capabilities>("power_mgt_capabilities", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kPowerMgtCapabilities;

// Here the outputs already stand in the order get_all expects, unlike in the filter and listener
// functions, so they pass straight through.
int db_get_all_power_mgt_capabilities(DBHandle handle, int* count,
                                      power_mgt_capabilities** rows) noexcept {
  return smashstore::get_all(handle, kPowerMgtCapabilities, count, rows);
}

// Gives back a newly allocated row that the caller owns and releases with free; the instance_id
// text is only used as the condition.
int db_get_power_mgt_capabilities(DBHandle handle, const char* instance_id,
                                  power_mgt_capabilities** row) noexcept {
  return smashstore::get(handle, kPowerMgtCapabilities, {{"instance_id", instance_id}}, row);
}
