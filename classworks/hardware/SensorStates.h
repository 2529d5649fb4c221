// How a sensor's PossibleStates and CurrentState are derived, for both
// sensor records (they share their leading fields, so each step is a
// template over the record type).  The exported PH_* helpers of the sensor
// classes are thin wrappers around these.

#ifndef HARDWARE_SENSORSTATES_H
#define HARDWARE_SENSORSTATES_H

#include <cstdlib>
#include <cstring>
#include <string>

#include "ClassModule.h"
#include "SensorRecord.h"
#include "SensorTables.h"

namespace hw {

constexpr int kSensorSpecific = 0x6F;  // event/reading type of sensor-specific sensors
constexpr int kWholeSensor = 99;       // DeviceID state offset of an instance for the whole sensor
constexpr std::size_t kStatesTextMax = 1023;

// A decimal DeviceID field, or -1 when it is empty or not all digits.
inline long decimal_field(const char *field) {
  if (!field || !*field) return -1;
  for (const char *p = field; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  return std::strtol(field, nullptr, 10);
}

// Frees the record's PossibleStates texts and empties the list.
template <class R>
void free_states(R &r) {
  for (char *&text : r.PossibleStates) {
    std::free(text);
    text = nullptr;
  }
}

// Replaces PossibleStates with the items of a comma list (at most 63, the
// list stays NULL-ended).  The splitter's non-zero answer is returned and
// the list left as it was.
template <class R>
int set_states(R &r, const std::string &text) {
  char **items = nullptr;
  uint16_t count = 0;
  std::string cut = text.substr(0, kStatesTextMax);
  int rc = PH_GetArrayCount(cut.c_str(), &items, &count);
  if (rc != 0) return rc;
  free_states(r);
  std::size_t k = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (items && items[i] && k + 1 < SENSOR_LIST_MAX)
      r.PossibleStates[k++] = items[i];
    else if (items)
      std::free(items[i]);
  }
  std::free(items);
  return 0;
}

// The sensor-specific state text of (IPMI sensor type, offset), or nullptr.
inline const char *sensor_specific_text(long type, long offset) {
  for (const auto &row : sensor_specific_possible_state_mapping)
    if (row.sensor_type == type && row.offset == offset) return row.text;
  return nullptr;
}

inline bool has_sensor_specific_type(long type) {
  for (const auto &row : sensor_specific_possible_state_mapping)
    if (row.sensor_type == type) return true;
  return false;
}

// PossibleStates of a discrete sensor.
template <class R>
int fill_discrete_states(R &r) {
  std::string text;
  const int ert = r.EventReadingType;
  if (r.SensorType >= 2 && r.SensorType <= 5) {
    text = "Good,Bad,Unknown";
  } else if (ert >= 2 && ert <= 12) {
    for (const auto &row : ipmi_cim_Possible_States_Mapping)
      if (row.event_reading_type == ert && (row.state_mask & r.StateMask))
        text += std::string(row.text) + ",";
    text += "Unknown,No Events";
  } else if (ert == kSensorSpecific) {
    SensorDeviceIdFields f;
    PH_Parse_Sensor_DeviceID(r.DeviceID, &f);
    long offset = decimal_field(f.field[5]);
    if (offset == kWholeSensor) {
      text = "Unknown";
    } else if (const char *state = sensor_specific_text(r.IPMISensorType, offset)) {
      text = std::string(state) + " Assert," + state + " Deassert,Unknown";
    }
  } else if (ert >= 112 && ert <= 127 && r.IPMISensorType >= 192 && r.IPMISensorType <= 255) {
    text = "Unknown";
  }
  return set_states(r, text);
}

// PossibleStates of a threshold sensor: its readable thresholds, then
// Normal and Unknown.  A splitter failure leaves the list empty.
template <class R>
void fill_threshold_states(R &r) {
  std::string text;
  for (int bit = 0; bit < 6; ++bit)
    if (r.StateMask & (1 << bit)) text += std::string(DMTF_IPMI_Analog_Possible_States[bit]) + ",";
  text += "Normal,Unknown";
  if (set_states(r, text) != 0) free_states(r);
}

// CurrentState of a threshold sensor: the lowest threshold crossed.
template <class R>
void analog_current_state(R &r, uint8_t status) {
  const char *state = "Normal";
  for (int bit = 0; bit < 6; ++bit)
    if (status & (1 << bit)) {
      state = DMTF_IPMI_Analog_Possible_States[bit];
      break;
    }
  cw::copy_text(r.CurrentState, state);
}

// CurrentState of a discrete sensor from the 15 state bits of a reading
// (bit n = offset n: state byte 1 holds offsets 0-7, state byte 2 the
// offsets 8-14).
template <class R>
void discrete_current_state(R &r, uint16_t states) {
  SensorDeviceIdFields f;
  PH_Parse_Sensor_DeviceID(r.DeviceID, &f);
  const bool whole = std::strcmp(f.field[5], "99") == 0;
  const bool specific = std::strcmp(f.field[4], "6f") == 0;
  const bool other = r.SensorType == 1;
  if (whole && specific) {
    cw::copy_text(r.CurrentState, "Unknown");
    return;
  }
  if (whole) {
    bool has_rows = false;
    for (const auto &row : ipmi_cim_Possible_States_Mapping) {
      if (row.event_reading_type != r.EventReadingType) continue;
      has_rows = true;
      if (row.state_mask & states) {
        cw::copy_text(r.CurrentState, other ? row.text : DMTF_PossibleStates[row.dmtf_index % 3]);
        return;
      }
    }
    if (has_rows) {
      cw::copy_text(r.CurrentState, other ? "No Events" : "Unknown");
      return;
    }
  } else if (specific && has_sensor_specific_type(r.IPMISensorType)) {
    long offset = decimal_field(f.field[5]);
    if (!r.PossibleStates[0] || !r.PossibleStates[1]) return;  // nothing to choose from
    bool asserted = offset >= 0 && offset < 15 && (states & (1u << offset));
    cw::copy_text(r.CurrentState, asserted ? r.PossibleStates[0] : r.PossibleStates[1]);
    return;
  }
  bool good = r.EventReadingType == 7 && !other && !(r.StateMask & 1);
  cw::copy_text(r.CurrentState, good ? "Good" : "Unknown");
}

}  // namespace hw

#endif  // HARDWARE_SENSORSTATES_H
