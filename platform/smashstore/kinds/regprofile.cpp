// regprofile: the registered management profiles, by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = regprofile;
// Six 256-byte texts and the 4-byte registered_organization make 6 * 256 + 4 = 1540. That number
// sits at 256, so each text after it starts 4 bytes past a multiple of 256, as registered_name
// does at 260.
static_assert(sizeof(R) == 1540);
static_assert(offsetof(R, registered_organization) == 256 && offsetof(R, registered_name) == 260);
static_assert(offsetof(R, registered_version) == 516 && offsetof(R, advertise_types) == 772);
static_assert(offsetof(R, other_registered_organization) == 1028);
static_assert(offsetof(R, advertise_type_descriptions) == 1284);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::registered_organization)>("registered_organization",
                                                offsetof(R, registered_organization)),
    field<decltype(R::registered_name)>("registered_name", offsetof(R, registered_name)),
    field<decltype(R::registered_version)>("registered_version", offsetof(R, registered_version)),
    field<decltype(R::advertise_types)>("advertise_types", offsetof(R, advertise_types)),
    field<decltype(R::other_registered_organization)>("other_registered_organization",
                                                      offsetof(R, other_registered_organization)),
    field<decltype(R::advertise_type_descriptions)>("advertise_type_descriptions",
                                                    offsetof(R, advertise_type_descriptions)),
};

}  // namespace

// instance_id is the key because it tells profiles apart; registered_name and registered_version
// are ordinary columns here and no lookup uses them.
constexpr Kind<regprofile> kRegProfile =
    kind<regprofile>("regprofile", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kRegProfile;

// Reads the table without a condition, so count and rows describe all the profiles together.
int db_get_all_regprofile(DBHandle handle, int* count, regprofile** rows) noexcept {
  return smashstore::get_all(handle, kRegProfile, count, rows);
}

// Hands the caller an allocated row to release with free. Callers who need several profiles can
// use the function above and search the rows themselves.
int db_get_regprofile(DBHandle handle, const char* instance_id, regprofile** row) noexcept {
  return smashstore::get(handle, kRegProfile, {{"instance_id", instance_id}}, row);
}
