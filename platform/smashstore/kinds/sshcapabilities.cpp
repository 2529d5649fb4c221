// sshcapabilities: what the BMC's SSH server offers.  A row is found by its
// InstanceID ignoring case, an exact match first.

#include <strings.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = sshcapabilities;
// Describes the sshcapabilities record to the store and offers two reads of it, the whole table
// and a single row. The single lookup first asks the store for the exact InstanceID and, if that
// fails, fetches the whole table and compares the names itself without regard to case. Either way
// the caller receives a separate row, while the array used for the search is released before the
// return.
static_assert(sizeof(R) == 1296);
static_assert(offsetof(R, element_name) == 256 && offsetof(R, element_name_edit_supported) == 512);
static_assert(offsetof(R, max_connections) == 516 &&
              offsetof(R, requested_states_supported) == 520);
static_assert(offsetof(R, listening_port_management_supported) == 776 &&
              offsetof(R, max_listening_ports) == 780);
// The last text starts at 1040, which leaves it 256 bytes up to the record size of 1296.
static_assert(offsetof(R, supported_ssh_versions) == 784 &&
              offsetof(R, supported_encryption_algorithms) == 1040);

// Each entry takes its type and offset from the record itself, so the text name is the one part
// that has to be kept in step by hand.
constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::element_name)>("element_name", offsetof(R, element_name)),
    field<decltype(R::element_name_edit_supported)>("element_name_edit_supported",
                                                    offsetof(R, element_name_edit_supported)),
    field<decltype(R::max_connections)>("max_connections", offsetof(R, max_connections)),
    field<decltype(R::requested_states_supported)>("requested_states_supported",
                                                   offsetof(R, requested_states_supported)),
    field<decltype(R::listening_port_management_supported)>(
        "listening_port_management_supported", offsetof(R, listening_port_management_supported)),
    field<decltype(R::max_listening_ports)>("max_listening_ports",
                                            offsetof(R, max_listening_ports)),
    field<decltype(R::supported_ssh_versions)>("supported_ssh_versions",
                                               offsetof(R, supported_ssh_versions)),
    field<decltype(R::supported_encryption_algorithms)>(
        "supported_encryption_algorithms", offsetof(R, supported_encryption_algorithms)),
};

}  // namespace

constexpr Kind<sshcapabilities> kSshCapabilities =
    kind<sshcapabilities>("sshcapabilities", Store::kMain, kFields, "instance_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kSshCapabilities;

int db_get_all_sshcapabilities(DBHandle handle, int* count, sshcapabilities** rows) noexcept {
  return smashstore::get_all(handle, kSshCapabilities, count, rows);
}

int db_get_sshcapabilities(DBHandle handle, const char* instance_id,
                           sshcapabilities** row) noexcept {
  // The result is cleared before the id is checked, so a null id also leaves the caller with a
  // null row.
  if (!row) return smashstore::kFailed;
  *row = nullptr;
  if (!instance_id) return smashstore::kFailed;
  // The exact match goes first so that, with rows "SSH" and "ssh", asking for "ssh" gives its own
  // row and not whichever comes first in the table.
  if (smashstore::get(handle, kSshCapabilities, {{"instance_id", instance_id}}, row) ==
      smashstore::kOk)
    return smashstore::kOk;
  sshcapabilities* all = nullptr;
  int count = 0;
  if (smashstore::get_all(handle, kSshCapabilities, &count, &all) != smashstore::kOk)
    return smashstore::kFailed;
  // The loop ends at the first match, so among names that differ in case alone the earlier row
  // wins.
  for (int i = 0; i < count && !*row; ++i) {
    // The length bound keeps the comparison inside the fixed-size field even when the stored text
    // fills it without a terminating zero.
    if (::strncasecmp(all[i].instance_id, instance_id, sizeof all[i].instance_id) != 0) continue;
    *row = static_cast<sshcapabilities*>(std::malloc(sizeof(sshcapabilities)));
    // The match is copied into a block of its own because the array is freed as a whole below; a
    // pointer into it would dangle, and the caller could not free it alone.
    if (*row) std::memcpy(*row, &all[i], sizeof(sshcapabilities));
  }
  std::free(all);
  // No match and a failed allocation look the same to the caller: kFailed with a null row.
  return *row ? smashstore::kOk : smashstore::kFailed;
}
