// The simulated BMC's System Event Log (see sel_log.h).

#include "sim/sel_log.h"

#include <cstring>

#include "bmcsim/bmcsim.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

// Keeps event records as raw struct bytes in the sel table and hands them back as structs or byte
// arrays. New records go through append_sel_entry, which makes room if the policy allows, picks an
// ID, stamps it into the record and inserts the row. It opens no transaction itself, so its count,
// delete and insert rely on the caller's; add_sel_event supplies one. The functions that open the
// database themselves turn exceptions into false and an error text.
constexpr long long kLastRecordId = 0xFFFE;

Bytes bytes_of(const SELEventRecord_T &entry) {
  const auto *p = reinterpret_cast<const uint8_t *>(&entry);
  return Bytes(p, p + sizeof entry);
}

// The ID after the highest one in use; past the last usable ID the
// numbering starts again at the lowest free one (a full log has made room
// before this is asked).
uint16_t next_record_id(Database &db) {
  // An empty log counts as highest ID 0, so its first entry gets ID 1.
  long long highest = db.integer("SELECT coalesce(max(record_id), 0) FROM sel");
  if (highest < kLastRecordId) return static_cast<uint16_t>(highest + 1);
  // ID 1 needs its own test, since the query below only considers successors of IDs in use. With
  // 1, 2, 5 and 0xFFFE taken, the lowest unused successor is 3.
  if (db.integer("SELECT count(*) FROM sel WHERE record_id = 1") == 0) return 1;
  return static_cast<uint16_t>(db.integer(
      "SELECT min(record_id) + 1 FROM sel WHERE record_id + 1 NOT IN (SELECT record_id FROM sel)"));
}

}  // namespace

SELEventRecord_T sel_entry_of(const json &e) {
  if (!e.is_object()) throw Error("fixture: sel.entries: an entry is an object");
  SELEventRecord_T r{};
  r.RecordType = static_cast<uint8_t>(number(e, "record_type", 0x02));
  // The timestamp has no default here: at() throws when it is absent, which is why add_sel_event
  // fills it in beforehand.
  r.TimeStamp = timestamp_of(e.at("timestamp"), "sel.entries.timestamp");
  r.GeneratorID = static_cast<uint16_t>(number(e, "generator_id", 0x20));
  r.EvMRev = 0x04;
  r.SensorType = static_cast<uint8_t>(named(e, "sensor_type", kSensorTypeNames, 0));
  r.SensorNum = static_cast<uint8_t>(number(e, "sensor_number", 0));
  std::string direction = text(e, "direction", "assertion");
  if (direction != "assertion" && direction != "deassertion")
    throw Error("fixture: sel.entries.direction: assertion or deassertion");
  // Bit 7 carries the direction and the low seven bits the event type: type 0x01 gives 0x01 for an
  // assertion and 0x81 for a deassertion.
  r.EventDirType = static_cast<uint8_t>((direction == "deassertion" ? 0x80 : 0x00) |
                                        (number(e, "event_type", 0x01) & 0x7F));
  const json &data = e.value("data", json::array({0, 0xFF, 0xFF}));
  if (!data.is_array() || data.size() != 3) throw Error("fixture: sel.entries.data: three bytes");
  r.EventData1 = byte_of(data[0], "sel.entries.data");
  r.EventData2 = byte_of(data[1], "sel.entries.data");
  r.EventData3 = byte_of(data[2], "sel.entries.data");
  return r;
}

std::optional<uint16_t> append_sel_entry(Database &db, SELEventRecord_T entry) {
  if (db.integer("SELECT count(*) FROM sel") >= setting(db, "sel_max_entries")) {
    if (setting(db, "sel_policy") != LIBIPMI_SEL_POLICY_CIRCULAR) return std::nullopt;
    db.run("DELETE FROM sel WHERE record_id = (SELECT min(record_id) FROM sel)");
  }
  const uint16_t id = next_record_id(db);
  // Set before bytes_of runs, so the ID inside the stored bytes matches the row's record_id.
  entry.RecordID = id;
  db.run("INSERT INTO sel(record_id, bytes) VALUES(?, ?)", id, bytes_of(entry));
  put_setting(db, "sel_last_add", static_cast<long long>(entry.TimeStamp));
  return id;
}

namespace {

SELEventRecord_T entry_of(const Bytes &bytes) {
  // The copy below takes a whole struct, so a shorter blob would be read past its end.
  if (bytes.size() != sizeof(SELEventRecord_T)) throw Error("damaged SEL entry");
  SELEventRecord_T e;
  std::memcpy(&e, bytes.data(), sizeof e);
  return e;
}

}  // namespace

std::vector<SELEventRecord_T> sel_entries(Database &db) {
  std::vector<SELEventRecord_T> out;
  for (Statement s = db.query("SELECT bytes FROM sel ORDER BY record_id"); s.step();)
    out.push_back(entry_of(s.blob(0)));
  return out;
}

bool add_sel_event(std::string_view entry_json, int *record_id, std::string *error) {
  try {
    json entry = json::parse(entry_json);
    auto db = Database::open_state();
    Transaction tx(*db);
    // Only an object gets the default time. Indexing a JSON null would turn it into an object, and
    // sel_entry_of could no longer refuse it as a non-object.
    if (entry.is_object() && !entry.contains("timestamp")) entry["timestamp"] = clock_now(*db);
    SELEventRecord_T record = sel_entry_of(entry);
    std::optional<uint16_t> id = append_sel_entry(*db, record);
    if (!id) throw Error("the SEL is full and its policy is linear");
    tx.commit();
    // Reported only after the commit, so the caller gets no ID for an entry that was not kept.
    if (record_id) *record_id = *id;
    return true;
  } catch (const std::exception &e) {
    if (error) *error = e.what();
    return false;
  }
}

bool read_sel_entry(int record_id, SelEntryBytes *entry, std::string *error) {
  try {
    if (!entry) throw Error("no entry to fill");
    auto db = Database::open_state();
    Statement s = db->query("SELECT bytes FROM sel WHERE record_id = ?", record_id);
    if (!s.step()) throw Error("no SEL entry " + std::to_string(record_id));
    SELEventRecord_T e = entry_of(s.blob(0));
    std::memcpy(entry->data(), &e, sizeof e);
    return true;
  } catch (const std::exception &e) {
    if (error) *error = e.what();
    return false;
  }
}

bool read_sel(std::vector<SelEntryBytes> *entries, std::string *error) {
  try {
    if (!entries) throw Error("no list to fill");
    auto db = Database::open_state();
    std::vector<SELEventRecord_T> all = sel_entries(*db);
    static_assert(sizeof(SELEventRecord_T) == sizeof(SelEntryBytes));
    entries->resize(all.size());
    // An empty list skips the copy because data() may then be null, which memcpy does not allow
    // even for zero bytes.
    if (!all.empty()) std::memcpy(entries->data(), all.data(), all.size() * sizeof(SelEntryBytes));
    return true;
  } catch (const std::exception &e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace bmcsim
