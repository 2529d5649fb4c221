// How the devices and the sensors that watch them meet, for the fan and
// power-supply classes and the exported device-health functions alike.
//
// A sensor row watches a device when the row yields the device's DeviceID:
// a row on the device's own entity (29 for a fan, 10 for a power supply)
// yields "<default entity of its sensor type>:<entity instance>:<Fan or
// PowerSupply>"; a fan-speed sensor on a power-supply entity yields
// "29:<sensor number>:<a>:<b>:Fan" for the fan inside that supply, with the
// row's two owner numbers in the order of the sensor's ElementName (a, b for
// a compact row, b, a for a full row).  The fan class names its fans by the
// same rule, so every fan meets its sensors.
//
// A sensor's CurrentState maps to a HealthState and an OperationalStatus
// through logdev_health_state_mapping; a device takes the highest of each
// over its sensors.

#ifndef HARDWARE_DEVICEHEALTH_H
#define HARDWARE_DEVICEHEALTH_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "DeviceRecords.h"
#include "SensorTables.h"

namespace hw {

struct DeviceKind {
  const char *word;  // "Fan" or "PowerSupply"
  int entity;        // the device's IPMI entity
};

inline constexpr DeviceKind kFanDevice{"Fan", 29};
inline constexpr DeviceKind kPowerSupplyDevice{"PowerSupply", 10};

constexpr int kFanSensorType = 4;

// The DeviceID of the device of this kind that a sensor row watches, or ""
// when it watches none.
template <class Row>
std::string watched_device_id(const Row &row, bool full_row, const DeviceKind &kind) {
  char id[256] = "";
  if (row.entity_id == kind.entity) {
    const long type = row.ipmi_sensor_type;
    if (type < 0 || type >= IPMI_SENSOR_TYPE_NAMES) return "";
    std::snprintf(id, sizeof id, "%d:%d:%s", ipmi_sensor_type_names[type].default_entity_id,
                  row.entity_instance, kind.word);
  } else if (row.ipmi_sensor_type == kFanSensorType && row.entity_id == kPowerSupplyDevice.entity) {
    const int first = full_row ? row.owner_lun : row.owner_id;
    const int second = full_row ? row.owner_id : row.owner_lun;
    std::snprintf(id, sizeof id, "%d:%d:%d:%d:%s", kFanDevice.entity, row.sensor_number, first,
                  second, kFanDevice.word);
  }
  return id;
}

// Raises *health and *status (compared unsigned) to the table's values for
// a CurrentState text, compared ignoring case; false when the text is not
// in the table.
bool raise_health(std::string_view state, int32_t *health, int32_t *status);

// The health of the sensors on one entity instance, each read live: false
// when no sensor there has a state in the table (outputs untouched).
bool entity_health(int entity_id, int entity_instance, int32_t *health, int32_t *status);

}  // namespace hw

#endif  // HARDWARE_DEVICEHEALTH_H
