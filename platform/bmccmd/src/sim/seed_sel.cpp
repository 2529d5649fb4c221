// Seeding the System Event Log: its size, policy and first entries.

#include "libbmccmd.h"
#include "sim/seed.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

constexpr NamedCode kPolicyNames[] = {{"linear", LIBIPMI_SEL_POLICY_LINEAR},
                                      {"circular", LIBIPMI_SEL_POLICY_CIRCULAR}};

SELEventRecord_T entry_of(const json &e, uint16_t record_id) {
  SELEventRecord_T r{};
  r.RecordID = record_id;
  r.RecordType = static_cast<uint8_t>(number(e, "record_type", 0x02));
  r.TimeStamp = timestamp_of(e.at("timestamp"), "sel.entries.timestamp");
  r.GeneratorID = static_cast<uint16_t>(number(e, "generator_id", 0x20));
  r.EvMRev = 0x04;
  r.SensorType = static_cast<uint8_t>(named(e, "sensor_type", kSensorTypeNames, 0));
  r.SensorNum = static_cast<uint8_t>(number(e, "sensor_number", 0));
  std::string direction = text(e, "direction", "assertion");
  if (direction != "assertion" && direction != "deassertion")
    throw Error("fixture: sel.entries.direction: assertion or deassertion");
  r.EventDirType = static_cast<uint8_t>((direction == "deassertion" ? 0x80 : 0x00) |
                                        (number(e, "event_type", 0x01) & 0x7F));
  const json &data = e.value("data", json::array({0, 0xFF, 0xFF}));
  if (!data.is_array() || data.size() != 3) throw Error("fixture: sel.entries.data: three bytes");
  r.EventData1 = byte_of(data[0], "sel.entries.data");
  r.EventData2 = byte_of(data[1], "sel.entries.data");
  r.EventData3 = byte_of(data[2], "sel.entries.data");
  return r;
}

}  // namespace

void seed_sel(Database &db, const json &fixture) {
  const json &sel = fixture.value("sel", json::object());
  long long max_entries = number(sel, "max_entries", 512);
  if (max_entries < 1 || max_entries > 0xFFFE) throw Error("fixture: sel.max_entries: 1-65534");
  const json &entries = sel.value("entries", json::array());
  if (static_cast<long long>(entries.size()) > max_entries)
    throw Error("fixture: sel.entries: more than max_entries");
  uint32_t last_add = 0;
  uint16_t id = 0;
  for (const json &e : entries) {
    SELEventRecord_T r = entry_of(e, ++id);
    last_add = r.TimeStamp;
    const auto *p = reinterpret_cast<const uint8_t *>(&r);
    db.run("INSERT INTO sel(record_id, bytes) VALUES(?, ?)", id, Bytes(p, p + sizeof r));
  }
  put_setting(db, "sel_max_entries", max_entries);
  put_setting(db, "sel_policy", named(sel, "policy", kPolicyNames, LIBIPMI_SEL_POLICY_CIRCULAR));
  put_setting(db, "sel_last_add", last_add);
  put_setting(db, "sel_last_erase", 0);
}

}  // namespace bmcsim
