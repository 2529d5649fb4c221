// role: the roles of the role-based authorization model, read whole or by
// name and creation class.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = role;
// Five texts of 256 bytes each give 5 * 256 = 1280. As their widths are equal, the offset checks
// are what would show two of them changing places.
static_assert(sizeof(R) == 1280);
static_assert(offsetof(R, name) == 256 && offsetof(R, role_characteristics) == 512);
static_assert(offsetof(R, common_name) == 768 && offsetof(R, element_name) == 1024);

constexpr Field kFields[] = {
    field<decltype(R::creation_class_name)>("creation_class_name",
                                            offsetof(R, creation_class_name)),
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::role_characteristics)>("role_characteristics",
                                             offsetof(R, role_characteristics)),
    field<decltype(R::common_name)>("common_name", offsetof(R, common_name)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

// The key names only the name column, yet db_get_role also asks for the creation class, so its
// conditions are narrower than the key.
constexpr Kind<role> kRole = kind<role>("role", Store::kMain, kFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kRole;

int db_get_all_role(DBHandle handle, int* count, role** rows) noexcept {
  return smashstore::get_all(handle, kRole, count, rows);
}

// A role is found only if both its name and its creation class match. Conditions are tied to
// columns by their labels, so their order need not follow the record, where creation_class_name
// comes first.
int db_get_role(DBHandle handle, const char* name, const char* class_name, role* record) noexcept {
  return smashstore::get_into(handle, kRole, {{"name", name}, {"creation_class_name", class_name}},
                              record);
}
