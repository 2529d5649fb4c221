// device: the managed systems, one row per type (1 the BMC, 2 the host).  The
// providers read a system's record by type and write it back whole after
// changing its last requested state.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

static_assert(sizeof(device) == 528);
static_assert(offsetof(device, identifier) == 256);
static_assert(offsetof(device, requested_state) == 516);
static_assert(offsetof(device, tag_first) == 520 && offsetof(device, tag_second) == 524);

constexpr Field kFields[] = {
    field<decltype(device::name)>("name", offsetof(device, name)),
    field<decltype(device::identifier)>("identifier", offsetof(device, identifier)),
    field<decltype(device::type)>("type", offsetof(device, type)),
    field<decltype(device::requested_state)>("requested_state", offsetof(device, requested_state)),
    field<decltype(device::tag_first)>("tag_first", offsetof(device, tag_first)),
    field<decltype(device::tag_second)>("tag_second", offsetof(device, tag_second)),
};

}  // namespace

constexpr Kind<device> kDevice = kind<device>("device", Store::kMain, kFields, "type");

}  // namespace smashstore::kinds

using smashstore::kinds::kDevice;

int db_get_device_bytype(DBHandle handle, int type, device** row) noexcept {
  return smashstore::get(handle, kDevice, {{"type", type}}, row);
}

int db_set_device(DBHandle handle, const device* row) noexcept {
  return smashstore::upsert(handle, kDevice, row);
}
