// accountmgt_service: the one account management service, read whole and
// written back whole when a client renames it.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = accountmgt_service;
static_assert(sizeof(R) == 520);
static_assert(offsetof(R, requested_state) == 256 && offsetof(R, enabled_state) == 260);
static_assert(offsetof(R, element_name) == 264);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::requested_state)>("requested_state", offsetof(R, requested_state)),
    field<decltype(R::enabled_state)>("enabled_state", offsetof(R, enabled_state)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

constexpr Kind<accountmgt_service> kAccountMgtService =
    kind<accountmgt_service>("accountmgt_service", Store::kMain, kFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kAccountMgtService;

// The table is meant to hold one record: the first in store order is it.
int db_get_accountmgt_service(DBHandle handle, accountmgt_service* record,
                              int32_t* count) noexcept {
  if (!count) return smashstore::kFailed;
  int rc = smashstore::get_into(handle, kAccountMgtService, {}, record);
  if (rc == smashstore::kOk) *count = 1;
  return rc;
}

int db_set_accountmgt_service(DBHandle handle, const accountmgt_service* record) noexcept {
  return smashstore::upsert(handle, kAccountMgtService, record);
}
