// protocol_service: the BMC's network services, one row per service Name.
// The providers read the rows whole and change only a service's last
// requested state.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = protocol_service;
// After the 256-byte name come a 4-byte protocol and a 256-byte element_name, then four numbers
// from 516 to 532 and two more 256-byte texts, so the record ends at 788 + 256 = 1044.
static_assert(sizeof(R) == 1044);
static_assert(offsetof(R, protocol) == 256 && offsetof(R, element_name) == 260);
static_assert(offsetof(R, max_connections) == 516 && offsetof(R, requested_state) == 520);
static_assert(offsetof(R, enabled_state) == 524 && offsetof(R, health_state) == 528);
static_assert(offsetof(R, operational_status) == 532 && offsetof(R, other_protocol) == 788);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::protocol)>("protocol", offsetof(R, protocol)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::max_connections)>("max_connections", offsetof(R, max_connections)),
    field<decltype(R::requested_state)>("requested_state", offsetof(R, requested_state)),
    field<decltype(R::enabled_state)>("enabled_state", offsetof(R, enabled_state)),
    field<decltype(R::health_state)>("health_state", offsetof(R, health_state)),
    field<decltype(R::operational_status)>("operational_status", offsetof(R, operational_status)),
    field<decltype(R::other_protocol)>("other_protocol", offsetof(R, other_protocol)),
};

}  // namespace

constexpr Kind<protocol_service> kProtocolService =
    kind<protocol_service>("protocol_service", Store::kMain, kFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kProtocolService;

int db_get_all_protocol_service(DBHandle handle, int* count, protocol_service** rows) noexcept {
  return smashstore::get_all(handle, kProtocolService, count, rows);
}

// Looks the row up as a heap block and copies it to the caller's record only when the lookup
// succeeds, so on failure that record keeps what it held.
int db_get_protocol_service(DBHandle handle, const char* name, protocol_service* row) noexcept {
  if (!row) return smashstore::kFailed;
  protocol_service* found = nullptr;
  int rc = smashstore::get(handle, kProtocolService, {{"name", name}}, &found);
  if (rc == smashstore::kOk) std::memcpy(row, found, sizeof *row);
  // The block belongs to this function once get returns. It is released on both paths, and free
  // does nothing with the null that found starts as.
  std::free(found);
  return rc;
}

// Only the requested_state column is given a new value; enabled_state and the rest of the row are
// not named in the update. The new state comes before the name in the arguments, while the helper
// takes the condition first.
int db_modify_protocol_service_rs(DBHandle handle, int requested_state, const char* name) noexcept {
  return smashstore::update(handle, kProtocolService, {{"name", name}},
                            {{"requested_state", requested_state}});
}
