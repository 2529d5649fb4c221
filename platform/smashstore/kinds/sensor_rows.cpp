// Deriving compact_sdr and full_sdr rows from the sensor description.
//
// A threshold sensor (event/reading type 1) becomes one full SDR row with
// its conversion factors and raw limits; a discrete sensor becomes compact
// rows: one per state a sensor-specific sensor (type 6Fh) can assert, one
// for the whole sensor otherwise.  Raw values are computed exactly as the
// simulated BMC computes them: raw = (value / 10^K2 - B * 10^K1) / M,
// rounded and kept within 0-255.

#include "sensor_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace smashstore {
namespace {

using nlohmann::json;

// Turns a JSON sensor description into two arrays of store rows whose keys are the column names of
// the record kinds. sensor_sdr_rows walks the list once, fills the columns common to both kinds,
// then takes either the threshold path with its scaled limits or the discrete path with its state
// mask. The helpers return a checked value or throw through refuse with the place of the bad
// field, so one bad sensor stops the whole load and no partial result comes back. The DeviceID
// built at the end of either path is what later lookups use, so its format must stay stable.
constexpr int kOwnerBmc = 0x20;
constexpr int kThresholdType = 0x01;
constexpr int kSensorSpecific = 0x6F;
constexpr std::size_t kNameMax = 16;  // SDR id strings

struct NamedType {
  std::string_view name;
  int ipmi;
  int cim;  // CIM SensorType: 2 temperature, 3 voltage, 4 current, 5 tachometer, 1 other
};

// Names are matched exactly, case included. The IPMI code serves as a second way in, for
// descriptions that give the type as a number.
constexpr NamedType kTypes[] = {
    {"temperature", 0x01, 2},  {"voltage", 0x02, 3},           {"current", 0x03, 4},
    {"fan", 0x04, 5},          {"physical_security", 0x05, 1}, {"processor", 0x07, 1},
    {"power_supply", 0x08, 1}, {"power_unit", 0x09, 1},
};

struct NamedUnit {
  std::string_view name;
  int code;
};

constexpr NamedUnit kUnits[] = {{"unspecified", 0}, {"degrees C", 1}, {"degrees F", 2},
                                {"kelvin", 3},      {"volts", 4},     {"amps", 5},
                                {"watts", 6},       {"rpm", 18}};

// Being noreturn lets the helpers end in a call to it without a return value of their own.
[[noreturn]] void refuse(const std::string& where, const std::string& why) {
  throw std::runtime_error("sensors: " + where + ": " + why);
}

// A number written as a JSON integer or as decimal or 0x-hexadecimal text.
long long integer(const json& v, const std::string& where) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_string()) {
    const std::string& t = v.get_ref<const std::string&>();
    std::size_t used = 0;
    try {
      // Base 0 makes stoll read the 0x prefix itself, so "0x6F" gives 111. Text with a tail, such
      // as "12abc", stops early and fails the length test; text that is no number or is out of
      // range throws. Both then reach refuse, which names the place.
      long long n = std::stoll(t, &used, 0);
      if (used == t.size()) return n;
    } catch (const std::exception&) {
    }
  }
  refuse(where, "not a whole number");
}

double real(const json& obj, const char* key, double fallback, const std::string& where) {
  auto it = obj.find(key);
  // Only an absent key takes the fallback; a value of the wrong type is refused, not replaced.
  if (it == obj.end()) return fallback;
  if (!it->is_number()) refuse(where + "." + key, "not a number");
  return it->get<double>();
}

// The defaults make the conversion an identity, so a sensor without factors has raw values equal
// to its rounded readings, within the byte range.
struct Factors {
  int m = 1, b = 0, k1 = 0, k2 = 0;
};

int raw_of(const Factors& f, double value) {
  // A zero M has no inverse, so it yields 0 instead of a division by zero.
  if (f.m == 0) return 0;
  // With M 2, B 10, K1 0 and K2 -1, a value of 12 becomes (120 - 10) / 2 = 55. With the default
  // factors 300 is held at 255 and -5 at 0.
  double raw = (value / std::pow(10.0, f.k2) - f.b * std::pow(10.0, f.k1)) / f.m;
  return static_cast<int>(std::clamp(std::lround(raw), 0L, 255L));
}

const NamedType& type_of(const json& v, const std::string& where) {
  if (v.is_string())
    for (const NamedType& t : kTypes)
      if (t.name == v.get_ref<const std::string&>()) return t;
  if (v.is_number_integer()) {
    // An unlisted number has no table entry to refer to, so it lives in this per-thread slot. The
    // returned reference holds its value only until the next numeric type is looked up on the same
    // thread; the caller copies both codes into the row before it reaches the next sensor.
    static thread_local NamedType numbered;
    numbered = {"", static_cast<int>(v.get<long long>() & 0xFF), 1};
    // A number from the table gets the full entry, so 4 is a fan with CIM type 5, while an
    // unlisted one such as 0x0C keeps CIM type 1.
    for (const NamedType& t : kTypes)
      if (t.ipmi == numbered.ipmi) return t;
    return numbered;
  }
  refuse(where, "unknown sensor type");
}

int unit_of(const json& s, const std::string& where) {
  auto it = s.find("unit");
  // A sensor without a unit counts as unspecified. The name "rpm" and the number 18 give the same
  // code, and numbers keep their low eight bits.
  if (it == s.end()) return 0;
  if (it->is_string())
    for (const NamedUnit& u : kUnits)
      if (u.name == it->get_ref<const std::string&>()) return u.code;
  if (it->is_number_integer()) return static_cast<int>(it->get<long long>() & 0xFF);
  refuse(where + ".unit", "unknown unit");
}

// "<owner>.<number>.<entity>.<instance>.<reading type, hex>.<offset or 99>":
// six fields and no tail, so that the sixth field reads as the offset alone.
std::string device_id(int number, int entity, int instance, int ert, int offset) {
  // The owner prints in decimal, so sensor 48 of entity 10, instance 1, reading type 6Fh and
  // offset 3 is "32.48.10.1.6f.3". The callers' range checks and masks keep the text well within
  // 64 bytes, and 99 cannot clash with a state because offsets end at 14.
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d.%02x.%d", kOwnerBmc, number, entity, instance, ert,
                offset);
  return text;
}

}  // namespace

json sensor_sdr_rows(const std::string& path) {
  std::ifstream in(path);
  if (!in) refuse(path, "cannot be read");
  // With exceptions turned off, bad JSON yields a discarded value, so the error goes through
  // refuse and names the file. The object test must come before the lookups of "sensors".
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sensors") ||
      !doc["sensors"].is_array())
    refuse(path, "expected an object with a list of sensors");
  // Explicit arrays make a kind without rows come out as an empty list rather than null.
  json full = json::array(), compact = json::array();
  int at = 0;
  for (const json& s : doc["sensors"]) {
    std::string where = "sensors[" + std::to_string(at++) + "]";
    if (!s.is_object()) refuse(where, "expected an object");
    // A missing number becomes a JSON null, which integer refuses, so this field is mandatory,
    // unlike the entity or the reading type.
    int number = static_cast<int>(integer(s.value("number", json()), where + ".number"));
    if (number < 1 || number > 254) refuse(where + ".number", "not 1-254");
    // The cut is in bytes. The shortened name also stands in for the description when none is
    // given.
    std::string name = s.value("name", std::string()).substr(0, kNameMax);
    const NamedType& type = type_of(s.value("type", json()), where + ".type");
    // The default is a threshold sensor, and the top bit is dropped: 0x81 is treated as 1.
    int ert = static_cast<int>(
        integer(s.value("reading_type", json(kThresholdType)), where + ".reading_type") & 0x7F);
    // value() returns a temporary, which the const reference keeps alive for the rest of this
    // pass; the factors and thresholds below rely on the same rule.
    const json& entity = s.value("entity", json::object());
    int entity_id = static_cast<int>(integer(entity.value("id", json(0)), where) & 0xFF);
    int instance = static_cast<int>(integer(entity.value("instance", json(0)), where) & 0x7F);
    json row = {
        {"owner_id", kOwnerBmc},
        {"owner_lun", 0},
        {"sensor_number", number},
        {"entity_id", entity_id},
        {"entity_instance", instance},
        {"sensor_text", s.value("description", name)},
        {"ipmi_sensor_type", type.ipmi},
        {"cim_sensor_type", type.cim},
        {"other_sensor_type_description", s.value("other_type", std::string())},
        {"event_reading_type", ert},
        {"sensor_name", name},
    };
    if (ert == kThresholdType) {
      const json& fj = s.value("factors", json::object());
      Factors f;
      f.m = static_cast<int>(integer(fj.value("m", json(1)), where + ".factors.m"));
      f.b = static_cast<int>(integer(fj.value("b", json(0)), where + ".factors.b"));
      f.k1 = static_cast<int>(integer(fj.value("k1", json(0)), where + ".factors.k1"));
      f.k2 = static_cast<int>(integer(fj.value("k2", json(0)), where + ".factors.k2"));
      double nominal = real(s, "nominal", 0, where);
      double variation = real(s, "variation", 0, where);
      const json& t = s.value("thresholds", json::object());
      const char* names[] = {"lower_non_critical", "lower_critical", "lower_non_recoverable",
                             "upper_non_critical", "upper_critical", "upper_non_recoverable"};
      int mask = 0;
      // The order of the names fixes the bits: limits for lower_critical and upper_critical alone
      // set bits 1 and 4, a mask of 0x12. An absent limit is stored as 0, so the mask is what
      // tells it from a real raw limit of 0.
      for (int bit = 0; bit < 6; ++bit) {
        bool given = t.contains(names[bit]);
        if (given) mask |= 1 << bit;
        row[names[bit]] = given ? raw_of(f, real(t, names[bit], 0, where + ".thresholds")) : 0;
      }
      row["device_id"] = device_id(number, entity_id, instance, ert, 99);
      row["state_mask"] = mask;
      row["assertion_mask"] = mask;
      row["deassertion_mask"] = mask;
      row["base_unit"] = unit_of(s, where);
      row["m"] = f.m;
      row["b"] = f.b;
      // Each exponent is packed as a four-bit two's complement number, K2 in the high half: K2 -2
      // with K1 0 gives 0xE0.
      row["exponents"] = ((f.k2 & 0x0F) << 4) | (f.k1 & 0x0F);
      row["nominal_reading"] = raw_of(f, nominal);
      row["normal_max"] = raw_of(f, nominal + variation);
      row["normal_min"] = raw_of(f, nominal - variation);
      row["max_reading"] = 255;
      row["min_reading"] = 0;
      full.push_back(row);
      continue;
    }
    int possible = 0;
    for (const json& o : s.value("possible_states", json::array())) {
      long long offset = integer(o, where + ".possible_states");
      // The range is checked before the shift, which would otherwise be undefined for a negative
      // or large offset. Offsets 0 and 3 make the mask 9, and repeated offsets change nothing.
      if (offset < 0 || offset > 14) refuse(where + ".possible_states", "offsets 0-14");
      possible |= 1 << offset;
    }
    row["state_mask"] = possible;
    row["assertion_mask"] = possible;
    row["deassertion_mask"] = possible;
    // A mask of 9 gives two rows that differ in the DeviceID alone, ending in .0 and .3, while
    // both carry the whole mask. A sensor-specific sensor that lists no states takes the other
    // branch, so it still gets one row, ending in .99.
    if (ert == kSensorSpecific && possible != 0) {
      for (int offset = 0; offset < 15; ++offset)
        if (possible & (1 << offset)) {
          row["device_id"] = device_id(number, entity_id, instance, ert, offset);
          compact.push_back(row);
        }
    } else {
      row["device_id"] = device_id(number, entity_id, instance, ert, 99);
      compact.push_back(row);
    }
  }
  return {{"full_sdr", full}, {"compact_sdr", compact}};
}

}  // namespace smashstore
