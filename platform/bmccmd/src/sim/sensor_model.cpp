// The simulated sensors (see sensor_model.h).

#include "sim/sensor_model.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bmcsim {
namespace {

// Loads sensor rows, converts between raw bytes and units, derives threshold bits and lets the
// stored value drift. Thresholds are held in units and pass through value_to_raw before they are
// compared with a raw reading. The walk's state is the value column: advance changes both the
// caller's Sensor and the row, so the next load continues from there. The column order in this
// query must match the indexes in read_row.
constexpr const char kColumns[] =
    "SELECT number, name, sensor_type, reading_type, unit, entity_id, entity_instance, m, b, "
    "k1, k2, nominal, variation, value, lnc, lc, lnr, unc, uc, unr, states, available "
    "FROM sensors";

std::optional<double> optional_real(const Statement &s, int column) {
  // NULL means the sensor lacks this threshold, which is different from a threshold of 0.
  if (s.is_null(column)) return std::nullopt;
  return s.real(column);
}

Sensor read_row(const Statement &s) {
  Sensor r;
  r.number = static_cast<int>(s.integer(0));
  r.name = s.text(1);
  r.sensor_type = static_cast<int>(s.integer(2));
  r.reading_type = static_cast<int>(s.integer(3));
  r.unit = static_cast<int>(s.integer(4));
  r.entity_id = static_cast<int>(s.integer(5));
  r.entity_instance = static_cast<int>(s.integer(6));
  r.m = static_cast<int>(s.integer(7));
  r.b = static_cast<int>(s.integer(8));
  r.k1 = static_cast<int>(s.integer(9));
  r.k2 = static_cast<int>(s.integer(10));
  r.nominal = s.real(11);
  r.variation = s.real(12);
  r.value = s.real(13);
  r.lnc = optional_real(s, 14);
  r.lc = optional_real(s, 15);
  r.lnr = optional_real(s, 16);
  r.unc = optional_real(s, 17);
  r.uc = optional_real(s, 18);
  r.unr = optional_real(s, 19);
  r.states = static_cast<int>(s.integer(20));
  r.available = s.integer(21) != 0;
  return r;
}

std::mt19937 &generator() {
  thread_local std::mt19937 gen{std::random_device{}()};
  return gen;
}

}  // namespace

std::vector<Sensor> load_sensors(Database &db) {
  std::vector<Sensor> out;
  Statement s = db.query(std::string(kColumns) + " ORDER BY number");
  while (s.step()) out.push_back(read_row(s));
  return out;
}

std::optional<Sensor> load_sensor(Database &db, int number) {
  Statement s = db.query(std::string(kColumns) + " WHERE number = ?", number);
  if (!s.step()) return std::nullopt;
  return read_row(s);
}

// With m 2, b 5, k1 1 and k2 -1, raw 100 gives (200 + 50) * 0.1 = 25.
double raw_to_value(const Sensor &s, uint8_t raw) {
  return (s.m * static_cast<double>(raw) + s.b * std::pow(10.0, s.k1)) * std::pow(10.0, s.k2);
}

uint8_t value_to_raw(const Sensor &s, double value) {
  // A zero multiplier cannot be inverted, so this avoids dividing by it.
  if (s.m == 0) return 0;
  double raw = (value / std::pow(10.0, s.k2) - s.b * std::pow(10.0, s.k1)) / s.m;
  // Rounds to the nearest step, then clamps to a byte; without the clamp 300 would wrap to 44.
  return static_cast<uint8_t>(std::clamp(std::lround(raw), 0L, 255L));
}

uint8_t threshold_mask(const Sensor &s) {
  const std::optional<double> *t[] = {&s.lnc, &s.lc, &s.lnr, &s.unc, &s.uc, &s.unr};
  uint8_t mask = 0;
  for (int bit = 0; bit < 6; ++bit)
    if (t[bit]->has_value()) mask |= static_cast<uint8_t>(1 << bit);
  return mask;
}

// Bits add up: with m 1 and b, k1 and k2 0, raw 90 against unc 80 and uc 90 gives 0x18.
uint8_t threshold_status(const Sensor &s, uint8_t raw) {
  // Compared as raw readings, as the BMC compares them: lower thresholds
  // are crossed at or below, upper ones at or above.
  uint8_t status = 0;
  auto at_or_below = [&](const std::optional<double> &t, int bit) {
    if (t && raw <= value_to_raw(s, *t)) status |= static_cast<uint8_t>(1 << bit);
  };
  auto at_or_above = [&](const std::optional<double> &t, int bit) {
    if (t && raw >= value_to_raw(s, *t)) status |= static_cast<uint8_t>(1 << bit);
  };
  at_or_below(s.lnc, 0);
  at_or_below(s.lc, 1);
  at_or_below(s.lnr, 2);
  at_or_above(s.unc, 3);
  at_or_above(s.uc, 4);
  at_or_above(s.unr, 5);
  return status;
}

void advance(Database &db, Sensor &s) {
  // A variation of 0 leaves the value fixed; a negative one would hand the distribution and the
  // clamp reversed bounds, which neither allows.
  if (!s.is_threshold() || !s.available || s.variation <= 0) return;
  std::uniform_real_distribution<double> step(-s.variation / 2, s.variation / 2);
  // Nominal 40 and variation 4 give steps of up to 2 either way, held within 36 to 44.
  s.value =
      std::clamp(s.value + step(generator()), s.nominal - s.variation, s.nominal + s.variation);
  db.run("UPDATE sensors SET value = ? WHERE number = ?", s.value, s.number);
}

}  // namespace bmcsim
