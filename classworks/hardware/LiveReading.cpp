// Live sensor readings through the Get Sensor Reading hook.
//
// Any non-zero answer of the hook counts as a failed reading, as does a
// completion code other than 0: a reading that did not complete must never
// be published as a good one (a time-out or a refused command leaves the
// zeroed response looking like a valid reading of 0).

#include "LiveReading.h"

#include "IpmiSession.h"
#include "SensorStates.h"
#include "hookgate.h"

namespace hw {

Reading read_sensor(IPMISession *session, const SensorDeviceIdFields &fields) {
  Reading r;
  long number = decimal_field(fields.field[1]);
  if (!session || number < 0 || number > 255) return r;
  GetSensorReadingReq_T request{};
  request.SensorNum = static_cast<uint8_t>(number);
  GetSensorReadingRes_T response{};
  int rc = CIM_GetSensorReading(session, &request, &response, 30);
  if (rc != 0 || response.CompletionCode != 0) return r;
  if (response.Flags & LIBIPMI_READING_UNAVAILABLE) {
    r.outcome = Outcome::kUnavailable;
    return r;
  }
  r.outcome = Outcome::kGood;
  r.raw = response.SensorReading;
  r.threshold = response.ComparisonStatus;
  r.states =
      static_cast<uint16_t>(response.ComparisonStatus | (response.OptionalStatus & 0x7F) << 8);
  return r;
}

}  // namespace hw
