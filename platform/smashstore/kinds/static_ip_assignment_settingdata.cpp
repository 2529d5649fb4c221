// static_ip_assignment_settingdata: the pending static IP configuration, a
// single row identified "1" that the providers create with default values,
// delete and write anew on every change, and delete once it has been
// applied.  As the BMC's store, it has no replacement in one step: a write
// is refused while the row exists.

#include <cstddef>
#include <cstdlib>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = static_ip_assignment_settingdata;

static_assert(sizeof(R) == 1544);
static_assert(offsetof(R, ipv4_address) == 256 && offsetof(R, ipv4_gateway) == 512);
static_assert(offsetof(R, ipv4_subnet_mask) == 768 && offsetof(R, ipv6_address) == 1024);
static_assert(offsetof(R, ipv6_address_type) == 1280 && offsetof(R, ipv6_prefix_length) == 1284);
static_assert(offsetof(R, ipv6_gateway) == 1288);

constexpr Field kFields[] = {
    field<decltype(R::identifier)>("identifier", offsetof(R, identifier)),
    field<decltype(R::ipv4_address)>("ipv4_address", offsetof(R, ipv4_address)),
    field<decltype(R::ipv4_gateway)>("ipv4_gateway", offsetof(R, ipv4_gateway)),
    field<decltype(R::ipv4_subnet_mask)>("ipv4_subnet_mask", offsetof(R, ipv4_subnet_mask)),
    field<decltype(R::ipv6_address)>("ipv6_address", offsetof(R, ipv6_address)),
    field<decltype(R::ipv6_address_type)>("ipv6_address_type", offsetof(R, ipv6_address_type)),
    field<decltype(R::ipv6_prefix_length)>("ipv6_prefix_length", offsetof(R, ipv6_prefix_length)),
    field<decltype(R::ipv6_gateway)>("ipv6_gateway", offsetof(R, ipv6_gateway)),
};

constexpr const char* kPendingRow = "1";

bool row_exists(DBHandle handle, const char* identifier) {
  R* row = nullptr;
  bool found = smashstore::get(handle, kStaticIpAssignmentSettingData, {{"identifier", identifier}},
                               &row) == smashstore::kOk;
  std::free(row);
  return found;
}

}  // namespace

constexpr Kind<static_ip_assignment_settingdata> kStaticIpAssignmentSettingData =
    kind<static_ip_assignment_settingdata>("static_ip_assignment_settingdata", Store::kMain,
                                           kFields, "identifier");

}  // namespace smashstore::kinds

using smashstore::kinds::kStaticIpAssignmentSettingData;

int db_get_all_static_ip_assignment_settingdata(DBHandle handle, int* count,
                                                static_ip_assignment_settingdata** rows) noexcept {
  return smashstore::get_all(handle, kStaticIpAssignmentSettingData, count, rows);
}

// Two first enumerations may both find no row: the second keeps the row the
// first made (and any change made to it since) instead of failing.
int db_init_static_ip_assignment_settingdata(DBHandle handle,
                                             const static_ip_assignment_settingdata* row) noexcept {
  if (!row) return smashstore::kFailed;
  using smashstore::kinds::row_exists;
  if (row_exists(handle, row->identifier)) return smashstore::kOk;
  if (smashstore::insert_row(handle, kStaticIpAssignmentSettingData.table, row) == smashstore::kOk)
    return smashstore::kOk;
  return row_exists(handle, row->identifier) ? smashstore::kOk : smashstore::kFailed;
}

int db_set_static_ip_assignment_settingdata(DBHandle handle,
                                            const static_ip_assignment_settingdata* row) noexcept {
  if (!row) return smashstore::kFailed;
  return smashstore::insert_row(handle, kStaticIpAssignmentSettingData.table, row);
}

int db_delete_static_ip(DBHandle handle) noexcept {
  return smashstore::remove(handle, kStaticIpAssignmentSettingData,
                            {{"identifier", smashstore::kinds::kPendingRow}});
}
