// RBMcapabilities: what each role-based authorization service supports,
// read whole or by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = RBMcapabilities;
// Gives callers the RBMcapabilities table of the main store through two C calls that add only the
// kind and, for a single record, the key. The asserts pin the byte layout that callers rely on,
// kFields maps each member to a column, and kRBMcapabilities ties that list to the table name and
// the store. The list call hands back an array, while the keyed call fills a record the caller
// owns.
static_assert(sizeof(R) == 1540);
// This member takes the four bytes 256 to 259 and the five after it take 256 bytes each, so 260 +
// 5 * 256 gives the size of 1540.
static_assert(offsetof(R, shared_privilege_supported) == 256);
static_assert(offsetof(R, activities_supported) == 260);
static_assert(offsetof(R, activity_qualifiers_supported) == 516);
static_assert(offsetof(R, supported_methods) == 772);
static_assert(offsetof(R, qualifier_formats_supported) == 1028);
static_assert(offsetof(R, element_name) == 1284);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::shared_privilege_supported)>("shared_privilege_supported",
                                                   offsetof(R, shared_privilege_supported)),
    field<decltype(R::activities_supported)>("activities_supported",
                                             offsetof(R, activities_supported)),
    field<decltype(R::activity_qualifiers_supported)>("activity_qualifiers_supported",
                                                      offsetof(R, activity_qualifiers_supported)),
    field<decltype(R::supported_methods)>("supported_methods", offsetof(R, supported_methods)),
    field<decltype(R::qualifier_formats_supported)>("qualifier_formats_supported",
                                                    offsetof(R, qualifier_formats_supported)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

constexpr Kind<RBMcapabilities> kRBMcapabilities =
    kind<RBMcapabilities>("RBMcapabilities", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kRBMcapabilities;

int db_get_all_RBMcapabilities(DBHandle handle, int* count, RBMcapabilities** rows) noexcept {
  return smashstore::get_all(handle, kRBMcapabilities, count, rows);
}

int db_get_RBMcapabilities(DBHandle handle, const char* instance_id,
                           RBMcapabilities* record) noexcept {
  // The result goes straight into the caller's record, so record must point to a whole
  // RBMcapabilities and there is no row pointer to hand back.
  return smashstore::get_into(handle, kRBMcapabilities, {{"instance_id", instance_id}}, record);
}
