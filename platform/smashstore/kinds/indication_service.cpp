// indication_service: the one row of the BMC's indication service.  The
// store keeps at most one: storing a row replaces the one there is.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = indication_service;
// The name fills the first 256 bytes and five 4-byte members follow at 256, 260, 264, 268 and 272,
// which gives 256 + 5 * 4 = 276. A member added or resized breaks the build here until the offsets
// are looked at again.
static_assert(sizeof(R) == 276 && offsetof(R, filter_creation_enabled) == 256);
static_assert(offsetof(R, delivery_retry_attempts) == 260);
static_assert(offsetof(R, delivery_retry_interval) == 264);
static_assert(offsetof(R, subscription_removal_action) == 268);
static_assert(offsetof(R, subscription_removal_time_interval) == 272);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::filter_creation_enabled)>("filter_creation_enabled",
                                                offsetof(R, filter_creation_enabled)),
    field<decltype(R::delivery_retry_attempts)>("delivery_retry_attempts",
                                                offsetof(R, delivery_retry_attempts)),
    field<decltype(R::delivery_retry_interval)>("delivery_retry_interval",
                                                offsetof(R, delivery_retry_interval)),
    field<decltype(R::subscription_removal_action)>("subscription_removal_action",
                                                    offsetof(R, subscription_removal_action)),
    field<decltype(R::subscription_removal_time_interval)>(
        "subscription_removal_time_interval", offsetof(R, subscription_removal_time_interval)),
};

}  // namespace

// No key column is named, because the table is not addressed by key: reads pass no condition, and
// the setter does its own replacing.
constexpr Kind<indication_service> kIndicationService =
    kind<indication_service>("indication_service", Store::kMain, kFields);

}  // namespace smashstore::kinds

using smashstore::kinds::kIndicationService;

int db_get_indication_service(DBHandle handle, indication_service* row) noexcept {
  return smashstore::get_into(handle, kIndicationService, {}, row);
}

int db_set_indication_service(DBHandle handle, const indication_service* row) noexcept {
  // This test has to come before the removal, or a call with no record would delete the stored row
  // and have nothing to put in its place.
  if (!row) return smashstore::kFailed;
  // One row only: the old one goes in the same call (a missing one is fine).
  indication_service old{};
  // Replacing by name would not be enough, as the new row may carry another name. With "A" stored
  // and "B" given, "A" is read, deleted by its own name, and then "B" is inserted, leaving one
  // row.
  if (smashstore::get_into(handle, kIndicationService, {}, &old) == smashstore::kOk) {
    std::string name = smashstore::text_of(old.name);
    // If the old row cannot be removed, the insert is skipped, so a second row never joins it.
    if (smashstore::remove(handle, kIndicationService, {{"name", name.c_str()}}) != smashstore::kOk)
      return smashstore::kFailed;
  }
  return smashstore::insert_row(handle, kIndicationService.table, row);
}
