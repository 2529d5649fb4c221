// listener_destination: the CIM-XML listeners, one row per Name, which the
// listener class creates, changes and deletes and the alert delivery reads
// by Name.

#include <cstddef>
#include <string>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = listener_destination;
// Two texts of 256 bytes each and nothing else, so the record ends at 512. A change to either
// width fails here before the store can use a stale layout.
static_assert(sizeof(R) == 512 && offsetof(R, destination) == 256);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::destination)>("destination", offsetof(R, destination)),
};

}  // namespace

// The name column is the key that upsert relies on, since db_set_listener_destination hands over
// only the record and no condition.
constexpr Kind<listener_destination> kListenerDestination =
    kind<listener_destination>("listener_destination", Store::kMain, kFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kListenerDestination;

// The output arguments are in the opposite order to get_all's, which wants count before rows.
int db_get_all_listener_destination(DBHandle handle, listener_destination** rows,
                                    int* count) noexcept {
  return smashstore::get_all(handle, kListenerDestination, count, rows);
}

int db_get_listener_destination(DBHandle handle, listener_destination* row) noexcept {
  if (!row) return smashstore::kFailed;
  // The name given by the caller is copied into a string of its own, which must live until
  // get_into returns: the condition holds only a pointer to its text, and row itself is the
  // output.
  std::string name = smashstore::text_of(row->name);
  return smashstore::get_into(handle, kListenerDestination, {{"name", name.c_str()}}, row);
}

int db_set_listener_destination(DBHandle handle, const listener_destination* row) noexcept {
  return smashstore::upsert(handle, kListenerDestination, row);
}

int db_delete_listener_destination(DBHandle handle, const char* name) noexcept {
  return smashstore::remove(handle, kListenerDestination, {{"name", name}});
}
