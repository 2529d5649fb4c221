// elec: the enabled-logical-element capabilities, by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = elec;
// Reads the elec table of the main store, whole or by key. The asserts fix where each member lies
// in the record, kFields repeats those places with the column names, and the two calls leave the
// rest to the shared operations.
static_assert(sizeof(R) == 776);
static_assert(offsetof(R, requested_states_supported) == 256);
// A four-byte member sits between two wide ones, so element_name starts at 516, not at a multiple
// of 256, and ends at 772, where the last four bytes begin.
static_assert(offsetof(R, element_name_edit_supported) == 512 && offsetof(R, element_name) == 516);
static_assert(offsetof(R, max_element_name_len) == 772);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::requested_states_supported)>("requested_states_supported",
                                                   offsetof(R, requested_states_supported)),
    field<decltype(R::element_name_edit_supported)>("element_name_edit_supported",
                                                    offsetof(R, element_name_edit_supported)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::max_element_name_len)>("max_element_name_len",
                                             offsetof(R, max_element_name_len)),
};

}  // namespace

// The key column named here is the one db_get_elec looks up, so a rename must reach the field
// list, this line and the lookup together.
constexpr Kind<elec> kElec = kind<elec>("elec", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kElec;

int db_get_all_elec(DBHandle handle, int* count, elec** rows) noexcept {
  return smashstore::get_all(handle, kElec, count, rows);
}

int db_get_elec(DBHandle handle, const char* instance_id, elec** row) noexcept {
  return smashstore::get(handle, kElec, {{"instance_id", instance_id}}, row);
}
