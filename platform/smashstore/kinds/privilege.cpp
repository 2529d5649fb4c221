// privilege: what each role allows, read whole or by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = privilege;
// Five 256-byte texts and two 4-byte members add up to 5 * 256 + 2 * 4 = 1288. The 4-byte members
// sit at 256 and 1028, which is why the texts after them start at 260 and 1032 and not on
// multiples of 256.
static_assert(sizeof(R) == 1288);
static_assert(offsetof(R, privilege_granted) == 256 && offsetof(R, activities) == 260);
static_assert(offsetof(R, activity_qualifiers) == 516 && offsetof(R, qualifier_formats) == 772);
static_assert(offsetof(R, represents_authorization_rights) == 1028);
static_assert(offsetof(R, element_name) == 1032);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::privilege_granted)>("privilege_granted", offsetof(R, privilege_granted)),
    field<decltype(R::activities)>("activities", offsetof(R, activities)),
    field<decltype(R::activity_qualifiers)>("activity_qualifiers",
                                            offsetof(R, activity_qualifiers)),
    field<decltype(R::qualifier_formats)>("qualifier_formats", offsetof(R, qualifier_formats)),
    field<decltype(R::represents_authorization_rights)>(
        "represents_authorization_rights", offsetof(R, represents_authorization_rights)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

// Rows are identified by instance_id, the same column that db_get_privilege gives as its
// condition.
constexpr Kind<privilege> kPrivilege =
    kind<privilege>("privilege", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kPrivilege;

int db_get_all_privilege(DBHandle handle, int* count, privilege** rows) noexcept {
  return smashstore::get_all(handle, kPrivilege, count, rows);
}

// Fills a record that the caller provides, so there is no block to release, in contrast to the
// lookups that return a row through a pointer to a pointer.
int db_get_privilege(DBHandle handle, const char* instance_id, privilege* record) noexcept {
  return smashstore::get_into(handle, kPrivilege, {{"instance_id", instance_id}}, record);
}
