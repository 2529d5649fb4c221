// power_mgt_service: the power management service of each managed system,
// found by its Name within the system's creation class.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = power_mgt_service;
// Four texts of 256 bytes at 0, 256, 512 and 768 make 1024 bytes. All have the same width, so
// swapping two members would leave the size alone, and only the offset checks would notice.
static_assert(sizeof(R) == 1024);
static_assert(offsetof(R, system_creation_class_name) == 256);
static_assert(offsetof(R, creation_class_name) == 512 && offsetof(R, element_name) == 768);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::system_creation_class_name)>("system_creation_class_name",
                                                   offsetof(R, system_creation_class_name)),
    field<decltype(R::creation_class_name)>("creation_class_name",
                                            offsetof(R, creation_class_name)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
};

}  // namespace

// One column is not enough to find a service, so no single key is named and the lookup gives both
// of its columns itself.
constexpr Kind<power_mgt_service> kPowerMgtService =
    kind<power_mgt_service>("power_mgt_service", Store::kMain, kFields);

}  // namespace smashstore::kinds

using smashstore::kinds::kPowerMgtService;

int db_get_all_power_mgt_service(DBHandle handle, int* count, power_mgt_service** rows) noexcept {
  return smashstore::get_all(handle, kPowerMgtService, count, rows);
}

// Both conditions must hold for a row to match. The two texts have the same type, so the compiler
// accepts them in the wrong order: name comes first, then the system's class, which is not the
// service's own creation_class_name.
int db_get_power_mgt_service(DBHandle handle, const char* name,
                             const char* system_creation_class_name,
                             power_mgt_service** row) noexcept {
  return smashstore::get(
      handle, kPowerMgtService,
      {{"name", name}, {"system_creation_class_name", system_creation_class_name}}, row);
}
