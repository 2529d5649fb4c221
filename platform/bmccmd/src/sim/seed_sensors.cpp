// Seeding the sensors and the SDR repository that describes them.
//
// Each fixture sensor becomes a row of live state (its value moves as it is
// read) and one SDR: a full sensor record for a threshold sensor, a compact
// one for a discrete sensor, with record ids in sensor-number order.

#include <algorithm>
#include <set>

#include "libbmccmd.h"
#include "sim/seed.h"
#include "sim/sensor_model.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

constexpr NamedCode kUnitNames[] = {{"unspecified", 0}, {"degrees C", 1}, {"degrees F", 2},
                                    {"kelvin", 3},      {"volts", 4},     {"amps", 5},
                                    {"watts", 6},       {"rpm", 18}};

// sensor_of cuts names to this length, and put_name relies on it to keep the length within its
// bits.
constexpr int kMaxNameLen = 16;  // SDR id strings
constexpr uint8_t kOwnerBmc = 0x20;

// An absent threshold stays distinct from one of 0: its column is not written. A value that is not
// a number is refused.
std::optional<double> threshold(const json &t, const char *key) {
  auto it = t.find(key);
  if (it == t.end()) return std::nullopt;
  if (!it->is_number()) throw Error(std::string("fixture: sensors.thresholds.") + key);
  return it->get<double>();
}

// The ranges passed in are those of the SDR's signed fields: ten bits for m and b, four for k1 and
// k2. A value outside them would lose its high bits when full_record packs it.
int signed_field(const json &factors, const char *key, int fallback, int lo, int hi) {
  long long v = number(factors, key, fallback);
  if (v < lo || v > hi) throw Error(std::string("fixture: sensors.factors.") + key + ": range");
  return static_cast<int>(v);
}

// Turns one fixture entry into a Sensor and writes nothing. Codes that are too wide are masked to
// their SDR fields, whereas a bad number, factor or state offset is refused.
Sensor sensor_of(const json &j) {
  Sensor s;
  s.number = static_cast<int>(number(j, "number"));
  if (s.number < 1 || s.number > 254) throw Error("fixture: sensors.number: not 1-254");
  s.name = text(j, "name").substr(0, kMaxNameLen);
  s.sensor_type = named_of(j.at("type"), kSensorTypeNames, "sensors.type") & 0xFF;
  s.reading_type = static_cast<int>(number(j, "reading_type", kThresholdReading)) & 0x7F;
  s.unit = named(j, "unit", kUnitNames, 0) & 0xFF;
  const json &entity = j.value("entity", json::object());
  s.entity_id = static_cast<int>(number(entity, "id", 0)) & 0xFF;
  s.entity_instance = static_cast<int>(number(entity, "instance", 0)) & 0x7F;
  const json &factors = j.value("factors", json::object());
  s.m = signed_field(factors, "m", 1, -512, 511);
  s.b = signed_field(factors, "b", 0, -512, 511);
  s.k1 = signed_field(factors, "k1", 0, -8, 7);
  s.k2 = signed_field(factors, "k2", 0, -8, 7);
  s.nominal = real(j, "nominal", 0);
  s.variation = real(j, "variation", 0);
  // A negative variation would swap the normal maximum and minimum in the full record.
  if (s.variation < 0) throw Error("fixture: sensors.variation: negative");
  // The live value starts at the nominal one unless the fixture sets it.
  s.value = real(j, "value", s.nominal);
  const json &t = j.value("thresholds", json::object());
  s.lnc = threshold(t, "lower_non_critical");
  s.lc = threshold(t, "lower_critical");
  s.lnr = threshold(t, "lower_non_recoverable");
  s.unc = threshold(t, "upper_non_critical");
  s.uc = threshold(t, "upper_critical");
  s.unr = threshold(t, "upper_non_recoverable");
  // Each offset sets one bit: offsets 0 and 3 give 0x0009, and a repeated offset changes nothing.
  // Offset 14 is the highest, as bit 15 is not a state.
  for (const json &offset : j.value("asserted_states", json::array())) {
    long long o = number_of(offset, "sensors.asserted_states");
    if (o < 0 || o > 14) throw Error("fixture: sensors.asserted_states: offsets 0-14");
    s.states |= 1 << o;
  }
  s.available = flag(j, "available", true);
  return s;
}

// The record id is stored low byte first, and 0x51 is the SDR version. Byte 4, the length, is left
// for put_name, which knows the final size.
void put_header(Bytes &r, int record_id, uint8_t type) {
  r[0] = static_cast<uint8_t>(record_id);
  r[1] = static_cast<uint8_t>(record_id >> 8);
  r[2] = 0x51;
  r[3] = type;
}

// Must be the last step of building a record, since it derives the length from the current size,
// less the five header bytes. 0xC0 marks 8-bit text and the low five bits hold its length: "CPU
// Temp" gives 0xC8, and in a full record 47 + 1 + 8 - 5 = 51 for byte 4.
void put_name(Bytes &r, const std::string &name) {
  r.push_back(static_cast<uint8_t>(0xC0 | name.size()));
  r.insert(r.end(), name.begin(), name.end());
  r[4] = static_cast<uint8_t>(r.size() - 5);
}

// An absent threshold is stored as raw 0, which is also a possible reading; only the
// readable-thresholds mask tells the two apart.
uint8_t raw_or_zero(const Sensor &s, const std::optional<double> &t) {
  return t ? value_to_raw(s, *t) : 0;
}

// IPMI full sensor record (type 01h).
Bytes full_record(const Sensor &s, int record_id) {
  Bytes r(47, 0);  // the fixed part; the id string follows
  put_header(r, record_id, 0x01);
  r[5] = kOwnerBmc;
  r[7] = static_cast<uint8_t>(s.number);
  r[8] = static_cast<uint8_t>(s.entity_id);
  r[9] = static_cast<uint8_t>(s.entity_instance);
  r[10] = 0x7F;  // scanning, events, thresholds, hysteresis, type initialised and enabled
  r[11] = 0x68;  // auto re-arm, hysteresis readable, thresholds readable and settable
  r[12] = static_cast<uint8_t>(s.sensor_type);
  r[13] = static_cast<uint8_t>(s.reading_type);
  uint8_t mask = threshold_mask(s);
  // Assertion events: LNC/LC/LNR going low, UNC/UC/UNR going high; and
  // which comparisons the reading returns.
  uint16_t low_events = (mask & 1 ? 0x0001 : 0) | (mask & 2 ? 0x0004 : 0) | (mask & 4 ? 0x0010 : 0);
  uint16_t high_events =
      (mask & 8 ? 0x0080 : 0) | (mask & 16 ? 0x0200 : 0) | (mask & 32 ? 0x0800 : 0);
  // The top nibble says which comparisons a reading returns: lower thresholds in the assertion
  // word, upper ones in the deassertion word. With only the upper non-critical and critical
  // thresholds, mask 0x18 gives events 0x0280, so assertion is 0x0280 and deassertion 0x3280.
  uint16_t assertion = low_events | high_events | static_cast<uint16_t>((mask & 0x07) << 12);
  uint16_t deassertion = low_events | high_events | static_cast<uint16_t>((mask >> 3) << 12);
  r[14] = static_cast<uint8_t>(assertion);
  r[15] = static_cast<uint8_t>(assertion >> 8);
  r[16] = static_cast<uint8_t>(deassertion);
  r[17] = static_cast<uint8_t>(deassertion >> 8);
  r[18] = mask;  // readable thresholds
  r[19] = mask;  // settable thresholds
  r[21] = static_cast<uint8_t>(s.unit);
  // m and b are ten-bit two's complement numbers: the low eight bits go here and the top two into
  // bits 7-6 of the next byte. An m of 300 (0x12C) gives 0x2C and 0x40; an m of -2 gives 0xFE and
  // 0xC0.
  r[24] = static_cast<uint8_t>(s.m);
  r[25] = static_cast<uint8_t>(((s.m >> 8) & 0x03) << 6);
  r[26] = static_cast<uint8_t>(s.b);
  r[27] = static_cast<uint8_t>(((s.b >> 8) & 0x03) << 6);
  // Two signed nibbles, the result exponent k2 above the offset exponent k1: k2 = -2 with k1 = 0
  // gives 0xE0.
  r[29] = static_cast<uint8_t>((s.k2 & 0x0F) << 4 | (s.k1 & 0x0F));
  r[30] = 0x07;  // nominal, normal maximum and normal minimum given
  // These and the thresholds below are raw counts, so they depend on the m, b, k1 and k2 stored
  // above.
  r[31] = value_to_raw(s, s.nominal);
  r[32] = value_to_raw(s, s.nominal + s.variation);
  r[33] = value_to_raw(s, s.nominal - s.variation);
  // The sensor's maximum and minimum readings span the whole raw range, unsigned.
  r[34] = 0xFF;
  r[35] = 0x00;
  // The record's order is upper before lower and outermost first, the reverse of the mask's bits.
  r[36] = raw_or_zero(s, s.unr);
  r[37] = raw_or_zero(s, s.uc);
  r[38] = raw_or_zero(s, s.unc);
  r[39] = raw_or_zero(s, s.lnr);
  r[40] = raw_or_zero(s, s.lc);
  r[41] = raw_or_zero(s, s.lnc);
  r[42] = 0x02;  // hysteresis, in raw counts
  r[43] = 0x02;
  put_name(r, s.name);
  return r;
}

// IPMI compact sensor record (type 02h).
Bytes compact_record(const Sensor &s, int record_id) {
  Bytes r(31, 0);  // the fixed part; the id string follows
  put_header(r, record_id, 0x02);
  r[5] = kOwnerBmc;
  r[7] = static_cast<uint8_t>(s.number);
  r[8] = static_cast<uint8_t>(s.entity_id);
  r[9] = static_cast<uint8_t>(s.entity_instance);
  r[10] = 0x67;  // scanning, events, type initialised and enabled
  r[11] = 0x40;  // auto re-arm, no thresholds
  r[12] = static_cast<uint8_t>(s.sensor_type);
  r[13] = static_cast<uint8_t>(s.reading_type);
  // All three masks come from the states asserted at seeding, low byte first; 0x7F keeps bit 15
  // clear.
  for (int i : {14, 16, 18}) {  // assertion, deassertion and reading masks
    r[i] = static_cast<uint8_t>(s.states);
    r[i + 1] = static_cast<uint8_t>((s.states >> 8) & 0x7F);
  }
  r[21] = static_cast<uint8_t>(s.unit);
  r[23] = 0x01;  // one sensor, no sharing
  put_name(r, s.name);
  return r;
}

}  // namespace

// Reads and checks all sensors before storing any, because record ids can be given out only once
// the whole list is sorted.
void seed_sensors(Database &db, const json &fixture) {
  std::set<int> numbers;
  std::vector<Sensor> sensors;
  for (const json &j : fixture.value("sensors", json::array())) {
    Sensor s = sensor_of(j);
    if (!numbers.insert(s.number).second)
      throw Error("fixture: sensors: number " + std::to_string(s.number) + " twice");
    sensors.push_back(s);
  }
  // Numbers are unique by now, so the order is fully determined. Sensors 30, 4 and 17 get record
  // ids 3, 1 and 2.
  std::sort(sensors.begin(), sensors.end(),
            [](const Sensor &a, const Sensor &b) { return a.number < b.number; });
  // Incremented before use, so ids start at 1; IPMI reserves record id 0000h.
  int record_id = 0;
  for (const Sensor &s : sensors) {
    db.run(
        "INSERT INTO sensors(number, name, sensor_type, reading_type, unit, entity_id, "
        "entity_instance, m, b, k1, k2, nominal, variation, value, states, available) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        s.number, s.name, s.sensor_type, s.reading_type, s.unit, s.entity_id, s.entity_instance,
        s.m, s.b, s.k1, s.k2, s.nominal, s.variation, s.value, s.states, s.available ? 1 : 0);
    const std::pair<const char *, std::optional<double>> thresholds[] = {
        {"lnc", s.lnc}, {"lc", s.lc}, {"lnr", s.lnr}, {"unc", s.unc}, {"uc", s.uc}, {"unr", s.unr}};
    // Only thresholds that are present are written; the others keep the column's default. A column
    // name cannot be a bound parameter, so it is joined into the SQL, always from the fixed names
    // above.
    for (const auto &[column, t] : thresholds)
      if (t)
        db.run("UPDATE sensors SET " + std::string(column) + " = ? WHERE number = ?", *t, s.number);
    ++record_id;
    db.run("INSERT INTO sdr(record_id, bytes) VALUES(?, ?)", record_id,
           s.is_threshold() ? full_record(s, record_id) : compact_record(s, record_id));
  }
  // The repository starts with no reservation and with its add and erase times at 0, even though
  // records were just stored.
  put_setting(db, "sdr_reservation", 0);
  put_setting(db, "sdr_last_add", 0);
  put_setting(db, "sdr_last_erase", 0);
}

}  // namespace bmcsim
