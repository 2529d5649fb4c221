// Live sensor readings.  Every read of an analog sensor moves it one step
// (see sim/sensor_model.h); discrete sensors report their asserted states.
//
// A sensor can be made silent with a fault on "IPMICMD_GetSensorReading/N"
// (N its number): its own reading fails as the fault says, and the
// all-sensor reading, which reads every sensor in turn, waits out the
// time-out on it (for a time-out fault), reports it unavailable and goes on
// with the next.

#include <cstdio>
#include <cstring>

#include "bmc/sleep.h"
#include "cmd/command.h"
#include "sim/faults.h"
#include "sim/sensor_model.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

using bmcsim::Sensor;

constexpr uint8_t kEventsAndScanning = 0xC0;

uint8_t flags_of(const Sensor &s) {
  return static_cast<uint8_t>(kEventsAndScanning | (s.available ? 0 : LIBIPMI_READING_UNAVAILABLE));
}

// The raw reading and the 15 state bits of a sensor (after advancing it).
struct Reading {
  uint8_t raw = 0;
  uint16_t state = 0;
};

Reading read(Database &db, Sensor &s) {
  Reading r;
  if (!s.available) return r;
  if (!s.is_threshold()) {
    r.state = static_cast<uint16_t>(s.states & 0x7FFF);
    return r;
  }
  bmcsim::advance(db, s);
  r.raw = bmcsim::value_to_raw(s, s.value);
  r.state = bmcsim::threshold_status(s, r.raw);
  return r;
}

// The command under whose name a sensor is made silent, with its number as
// the target.
constexpr const char *kReadingCommand = "IPMICMD_GetSensorReading";
struct SensorTarget {
  explicit SensorTarget(int number) { std::snprintf(text, sizeof text, "%d", number); }
  char text[12];
};

float threshold_or_zero(const std::optional<double> &t) {
  return t ? static_cast<float>(*t) : 0.0f;
}

void fill_record(const Sensor &s, const Reading &r, SensorReadingRecord_T *out) {
  *out = SensorReadingRecord_T{};
  out->SensorNum = static_cast<uint8_t>(s.number);
  bmcsim::copy_text(out->SensorName, sizeof out->SensorName, s.name);
  out->SensorType = static_cast<uint8_t>(s.sensor_type);
  out->EventReadingType = static_cast<uint8_t>(s.reading_type);
  out->BaseUnit = static_cast<uint8_t>(s.unit);
  out->EntityID = static_cast<uint8_t>(s.entity_id);
  out->EntityInstance = static_cast<uint8_t>(s.entity_instance);
  out->SensorReading =
      s.is_threshold() && s.available ? static_cast<float>(bmcsim::raw_to_value(s, r.raw)) : 0.0f;
  out->RawReading = r.raw;
  out->Flags = flags_of(s);
  out->SensorState = r.state;
  out->LowNonRecoverable = threshold_or_zero(s.lnr);
  out->HighNonRecoverable = threshold_or_zero(s.unr);
  out->LowCritical = threshold_or_zero(s.lc);
  out->LowNonCritical = threshold_or_zero(s.lnc);
  out->HighNonCritical = threshold_or_zero(s.unc);
  out->HighCritical = threshold_or_zero(s.uc);
  out->ThresholdMask = s.is_threshold() ? bmcsim::threshold_mask(s) : 0;
}

// Assertion events of a threshold status: going low for the lower
// thresholds, going high for the upper ones (bit numbers of the event mask).
uint16_t threshold_events(uint8_t status) {
  uint16_t events = 0;
  if (status & 0x01) events |= 1 << 0;   // LNC going low
  if (status & 0x02) events |= 1 << 2;   // LC going low
  if (status & 0x04) events |= 1 << 4;   // LNR going low
  if (status & 0x08) events |= 1 << 7;   // UNC going high
  if (status & 0x10) events |= 1 << 9;   // UC going high
  if (status & 0x20) events |= 1 << 11;  // UNR going high
  return events;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int IPMICMD_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                             GetSensorReadingRes_T *response, int timeout) {
  SensorTarget target(request ? request->SensorNum : -1);
  return run_on(kReadingCommand, target.text, session, timeout,
                response ? &response->CompletionCode : nullptr, [&](Database &db) {
                  if (!present(request, response)) return LIBIPMI_E_FAILED;
                  auto sensor = bmcsim::load_sensor(db, request->SensorNum);
                  if (!sensor) return int{IPMI_CC_NOT_PRESENT};
                  Reading r = read(db, *sensor);
                  *response = GetSensorReadingRes_T{};
                  response->SensorReading = r.raw;
                  response->Flags = flags_of(*sensor);
                  response->ComparisonStatus = static_cast<uint8_t>(r.state);
                  response->OptionalStatus = static_cast<uint8_t>(r.state >> 8);
                  return 0;
                });
}

int IPMICMD_GetSensorEventStatus(IPMISession *session, GetSensorEventStatusReq_T *request,
                                 GetSensorEventStatusRes_T *response, int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(request, response)) return LIBIPMI_E_FAILED;
               auto sensor = bmcsim::load_sensor(db, request->SensorNum);
               if (!sensor) return int{IPMI_CC_NOT_PRESENT};
               Reading r = read(db, *sensor);
               uint16_t asserted = sensor->is_threshold()
                                       ? threshold_events(static_cast<uint8_t>(r.state))
                                       : r.state;
               *response = GetSensorEventStatusRes_T{};
               response->Flags = flags_of(*sensor);
               response->AssertionEvents1 = static_cast<uint8_t>(asserted);
               response->AssertionEvents2 = static_cast<uint8_t>(asserted >> 8);
               return 0;
             });
}

int LIBIPMI_HL_GetSensorCount(IPMISession *session, int *count, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(count)) return LIBIPMI_E_FAILED;
    *count = static_cast<int>(db.integer("SELECT count(*) FROM sensors"));
    session->SensorCount = *count;
    return 0;
  });
}

int LIBIPMI_HL_GetAllSensorReadings(IPMISession *session, SensorReadingRecord_T *records,
                                    int *count, int timeout) {
  int timed_out = 0;  // sensors whose reading was waited for in vain
  int result = run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(records, count)) return LIBIPMI_E_FAILED;
    if (session->SensorCount < 0) return int{IPMI_CC_ILLEGAL_IN_STATE};
    timed_out = 0;
    int written = 0;
    for (Sensor &s : bmcsim::load_sensors(db)) {
      if (written == session->SensorCount) break;
      SensorTarget target(s.number);
      if (auto fault = bmcsim::take_fault(db, bmcsim::fault_key(kReadingCommand, target.text))) {
        if (fault->mode == bmcsim::FaultMode::kTimeout) ++timed_out;
        Sensor silent = s;
        silent.available = false;
        fill_record(silent, Reading{}, &records[written++]);
        continue;
      }
      Reading r = read(db, s);
      fill_record(s, r, &records[written++]);
    }
    *count = written;
    return 0;
  });
  // Waited after the command, as every silent answer is: it holds no lock.
  if (timed_out > 0 && timeout > 0)
    bmc_usleep(static_cast<unsigned long>(timed_out) * static_cast<unsigned long>(timeout) *
               1000000UL);
  return result;
}
