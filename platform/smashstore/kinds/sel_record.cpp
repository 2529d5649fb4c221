// sel_record: the BMC's SEL as records.  The rows are read from the BMC's
// own log each time (the simulated BMC's state under the system root), and
// each 16-byte IPMI SEL entry is laid out as the record: a system event
// with all its fields, an OEM record with its ID, type and, where it has
// one, its time.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "handle.h"
#include "smashstore.h"

namespace smashstore {
namespace {

static_assert(sizeof(sel_record) == 48);
static_assert(offsetof(sel_record, timestamp) == 8 && offsetof(sel_record, generator_id) == 12);
static_assert(offsetof(sel_record, evm_rev) == 20 && offsetof(sel_record, sensor_type) == 24);
static_assert(offsetof(sel_record, event_dir_type) == 32);
static_assert(offsetof(sel_record, event_data3) == 44);

constexpr int kSystemEvent = 0x02;

bool has_time(int type) { return type == kSystemEvent || (type >= 0xC0 && type <= 0xDF); }

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Entry layout: record ID (2), type (1), time (4), generator ID (2), format
// revision, sensor type, sensor number, direction and type, event data 1-3.
sel_record record_of(const bmcsim::SelEntryBytes& e) {
  sel_record r{};
  r.record_id = e[0] | e[1] << 8;
  r.record_type = e[2];
  if (has_time(r.record_type)) r.timestamp = static_cast<std::int32_t>(le32(&e[3]));
  if (r.record_type != kSystemEvent) return r;
  r.generator_id[0] = e[7];
  r.generator_id[1] = e[8];
  r.evm_rev = e[9];
  r.sensor_type = e[10];
  r.sensor_number = e[11];
  r.event_dir_type = e[12];
  r.event_data1 = e[13];
  r.event_data2 = e[14];
  r.event_data3 = e[15];
  return r;
}

// The SEL is the main store's.
bool main_store(DBHandle handle) { return handle && handle->store == Store::kMain; }

}  // namespace
}  // namespace smashstore

int db_get_all_sel_records(DBHandle handle, int* count, sel_record** rows) noexcept {
  using namespace smashstore;
  if (!count || !rows) return kFailed;
  *rows = nullptr;
  *count = 0;
  try {
    std::vector<bmcsim::SelEntryBytes> entries;
    if (!main_store(handle) || !bmcsim::read_sel(&entries)) return kFailed;
    if (entries.empty()) return kOk;
    auto* out = static_cast<sel_record*>(std::calloc(entries.size(), sizeof(sel_record)));
    if (!out) return kFailed;
    for (std::size_t i = 0; i < entries.size(); ++i) out[i] = record_of(entries[i]);
    *rows = out;
    *count = static_cast<int>(entries.size());
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

int db_get_sel_record(DBHandle handle, int record_id, sel_record** row) noexcept {
  using namespace smashstore;
  if (!row) return kFailed;
  *row = nullptr;
  try {
    bmcsim::SelEntryBytes entry;
    if (!main_store(handle) || !bmcsim::read_sel_entry(record_id, &entry)) return kFailed;
    const sel_record r = record_of(entry);
    auto* out = static_cast<sel_record*>(std::malloc(sizeof(sel_record)));
    if (!out) return kFailed;
    std::memcpy(out, &r, sizeof r);
    *row = out;
    return kOk;
  } catch (...) {
    return kFailed;
  }
}
