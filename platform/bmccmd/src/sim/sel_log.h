// The System Event Log as the simulated BMC keeps it: one row per entry,
// holding the 16 bytes the IPMI standard stores, numbered by record ID.
//
// Entries arrive from the fixture, from the Add SEL Entry command and from
// bmcsim-sel.  Each new entry takes the next record ID (1 to 0xFFFE; 0 and
// 0xFFFF name the first and last entry in requests), so entries stand in
// the order of their IDs.  A full log overwrites its oldest entry (the
// lowest ID) under the circular policy and refuses the entry under the
// linear one.

#ifndef BMCSIM_SEL_LOG_H
#define BMCSIM_SEL_LOG_H

#include <optional>
#include <vector>

#include "libbmccmd.h"
#include "sim/db.h"
#include "sim/fixture.h"

namespace bmcsim {

// One entry of the fixture's form: {"timestamp", "record_type",
// "generator_id", "sensor_type", "sensor_number", "event_type", "direction",
// "data"}; the record ID is left 0.  Throws bmcsim::Error naming the field
// it refused.
SELEventRecord_T sel_entry_of(const json &entry);

// Appends an entry under a new record ID, which it returns (also written
// into the entry's bytes); nothing when the log is full and its policy is
// linear.
std::optional<uint16_t> append_sel_entry(Database &db, SELEventRecord_T entry);

// Every entry, oldest first.
std::vector<SELEventRecord_T> sel_entries(Database &db);

}  // namespace bmcsim

#endif  // BMCSIM_SEL_LOG_H
