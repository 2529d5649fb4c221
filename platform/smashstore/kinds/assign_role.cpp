// assign_role: the CLP role of each identity, one record per identity.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = assign_role;
static_assert(sizeof(R) == 512 && offsetof(R, role_name) == 256);

constexpr Field kFields[] = {
    field<decltype(R::user_name)>("user_name", offsetof(R, user_name)),
    field<decltype(R::role_name)>("role_name", offsetof(R, role_name)),
};

}  // namespace

constexpr Kind<assign_role> kAssignRole =
    kind<assign_role>("assign_role", Store::kMain, kFields, "user_name");

}  // namespace smashstore::kinds

using smashstore::kinds::kAssignRole;

// Callers of this one test for -1, so every failure is -1.
int db_set_assign_role(DBHandle handle, const assign_role* record) noexcept {
  return smashstore::upsert(handle, kAssignRole, record) == smashstore::kOk ? 0 : -1;
}

int db_get_assign_role(DBHandle handle, const char* user_name, assign_role* record) noexcept {
  return smashstore::get_into(handle, kAssignRole, {{"user_name", user_name}}, record);
}
