// One live Get Sensor Reading for a sensor named by its DeviceID, over an
// IPMI session that the caller opened for this one sensor.

#ifndef HARDWARE_LIVEREADING_H
#define HARDWARE_LIVEREADING_H

#include <cstdint>

#include "BmcAccess.h"
#include "ScopedAccess.h"
#include "libbmccmd/sensors.h"

namespace hw {

enum class Outcome {
  kFailed,       // no answer, an error, or a completion code other than 0
  kUnavailable,  // the BMC answered that the reading or state is unavailable
  kGood,
};

struct Reading {
  Outcome outcome = Outcome::kFailed;
  uint8_t raw = 0;        // the reading byte
  uint8_t threshold = 0;  // state byte 1 (threshold status of a threshold sensor)
  uint16_t states = 0;    // discrete states 0-14 (state bytes 1 and 2, bit 7 of byte 2 cleared)
};

// Reads the sensor whose number is field 2 of the parsed DeviceID.  A field
// that is not a sensor number (0-255 in decimal) fails without asking the
// BMC.
Reading read_sensor(IPMISession *session, const SensorDeviceIdFields &fields);

// An IPMI session for one operation, closed when it goes out of scope.
using cw::Session;

}  // namespace hw

#endif  // HARDWARE_LIVEREADING_H
