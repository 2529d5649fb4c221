// boot_service: the boot service of each managed system.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = boot_service;
// Reads the boot_service table of the main store as a whole list, with no call for a single row
// and none that writes. The record is five members of 256 bytes, 1280 in all, and kFields binds
// each to its column.
static_assert(sizeof(R) == 1280);
static_assert(offsetof(R, creation_class_name) == 256 && offsetof(R, element_name) == 512);
static_assert(offsetof(R, system_name) == 768 && offsetof(R, name) == 1024);

constexpr Field kFields[] = {
    field<decltype(R::system_creation_class_name)>("system_creation_class_name",
                                                   offsetof(R, system_creation_class_name)),
    field<decltype(R::creation_class_name)>("creation_class_name",
                                            offsetof(R, creation_class_name)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::system_name)>("system_name", offsetof(R, system_name)),
    field<decltype(R::name)>("name", offsetof(R, name)),
};

}  // namespace

// No unique key column is named here, so nothing in this kind rules out two rows with the same
// name; a caller finds its row by comparing members of the list.
constexpr Kind<boot_service> kBootService =
    kind<boot_service>("boot_service", Store::kMain, kFields);

}  // namespace smashstore::kinds

using smashstore::kinds::kBootService;

int db_get_all_boot_service(DBHandle handle, int* count, boot_service** rows) noexcept {
  return smashstore::get_all(handle, kBootService, count, rows);
}
