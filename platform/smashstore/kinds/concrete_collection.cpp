// concrete_collection: the collections of the role-based authorization
// model, read whole or by InstanceID.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = concrete_collection;
// Reads the concrete_collection table of the main store, as a list or one row by key. Both calls
// hand kConcreteCollection to the shared operations and return their result code unchanged.
static_assert(sizeof(R) == 512 && offsetof(R, element_name) == 256);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

constexpr Kind<concrete_collection> kConcreteCollection =
    kind<concrete_collection>("concrete_collection", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kConcreteCollection;

int db_get_all_concrete_collection(DBHandle handle, int* count,
                                   concrete_collection** rows) noexcept {
  return smashstore::get_all(handle, kConcreteCollection, count, rows);
}

// Despite its name, record is the address of a pointer that receives the row, not a buffer to be
// filled as in db_get_RBMcapabilities.
int db_get_concrete_collection(DBHandle handle, const char* instance_id,
                               concrete_collection** record) noexcept {
  return smashstore::get(handle, kConcreteCollection, {{"instance_id", instance_id}}, record);
}
