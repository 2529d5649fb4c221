// The simulated sensors: one row per sensor, its conversion between raw
// readings and units (the linear formula of the IPMI full sensor record),
// its threshold status, and the small random walk that makes an analog
// sensor's value move within nominal +/- variation each time it is read.

#ifndef BMCSIM_SENSOR_MODEL_H
#define BMCSIM_SENSOR_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/db.h"

namespace bmcsim {

constexpr int kThresholdReading = 0x01;

struct Sensor {
  int number = 0;
  std::string name;
  int sensor_type = 0, reading_type = kThresholdReading, unit = 0;
  int entity_id = 0, entity_instance = 0;
  int m = 1, b = 0, k1 = 0, k2 = 0;  // value = (m * raw + b * 10^k1) * 10^k2
  double nominal = 0, variation = 0, value = 0;
  // Thresholds in units, in the order of the comparison status bits.
  std::optional<double> lnc, lc, lnr, unc, uc, unr;
  int states = 0;  // discrete sensors: asserted states, bit n = offset n
  bool available = true;

  bool is_threshold() const { return reading_type == kThresholdReading; }
};

// All sensors in number order, and one by number.
std::vector<Sensor> load_sensors(Database &db);
std::optional<Sensor> load_sensor(Database &db, int number);

double raw_to_value(const Sensor &s, uint8_t raw);
uint8_t value_to_raw(const Sensor &s, double value);

// Readable thresholds: bit 0 LNC, 1 LC, 2 LNR, 3 UNC, 4 UC, 5 UNR.
uint8_t threshold_mask(const Sensor &s);
// The thresholds a raw reading is at or beyond, in the same bits.
uint8_t threshold_status(const Sensor &s, uint8_t raw);

// Moves an available analog sensor's value one random step (at most half
// its variation), keeps it within nominal +/- variation and stores it.
void advance(Database &db, Sensor &s);

}  // namespace bmcsim

#endif  // BMCSIM_SENSOR_MODEL_H
