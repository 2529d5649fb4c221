// Seeding the System Event Log: its size, policy and first entries.

#include "libbmccmd.h"
#include "sim/seed.h"
#include "sim/sel_log.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

constexpr NamedCode kPolicyNames[] = {{"linear", LIBIPMI_SEL_POLICY_LINEAR},
                                      {"circular", LIBIPMI_SEL_POLICY_CIRCULAR}};

}  // namespace

// The size, policy and list are checked before anything is written.
void seed_sel(Database &db, const json &fixture) {
  const json &sel = fixture.value("sel", json::object());
  long long max_entries = number(sel, "max_entries", 512);
  // IPMI reserves record ids 0000h and FFFFh, which leaves 65534.
  if (max_entries < 1 || max_entries > 0xFFFE) throw Error("fixture: sel.max_entries: 1-65534");
  const json &entries = sel.value("entries", json::array());
  // Without this check an object would pass and have its values taken as entries.
  if (!entries.is_array()) throw Error("fixture: sel.entries: a list");
  // Applies to a circular log too: a list that is too long is refused, not wrapped.
  if (static_cast<long long>(entries.size()) > max_entries)
    throw Error("fixture: sel.entries: more than max_entries");
  put_setting(db, "sel_max_entries", max_entries);
  put_setting(db, "sel_policy", named(sel, "policy", kPolicyNames, LIBIPMI_SEL_POLICY_CIRCULAR));
  // Set before the entries are appended, so this reset cannot overwrite anything that appending
  // records.
  put_setting(db, "sel_last_add", 0);
  put_setting(db, "sel_last_erase", 0);
  for (const json &e : entries) append_sel_entry(db, sel_entry_of(e));
}

}  // namespace bmcsim
