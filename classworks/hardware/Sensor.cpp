// CIM_Sensor: the BMC's discrete sensors, one instance per compact SDR row of
// the store (a sensor-specific sensor may have one row per state), scoped to
// the host.  Each instance with values carries a live reading: HealthState,
// OperationalStatus and CurrentState come from it, PossibleStates from the
// row's type and state mask.
//
// Departures from the common family: the record owns its PossibleStates
// texts, so arrays are cleaned with their count; enumerations and instance
// arrays pass over sensors whose reading failed (names still list them),
// and a get of such a sensor fails.  The sensor number of a DeviceID is
// read strictly (0 to 255 in plain decimal, LiveReading.h): any other text
// is a failed reading, never a reading of whatever sensor a lenient
// conversion would name.  The state helpers below are exported for the
// numeric sensor class and the alert delivery.

#include <cstdio>
#include <cstring>
#include <string>

#include "SensorSource.h"
#include "SensorStates.h"

namespace {

using R = SensorRecord;

void preset(R &r, bool) { cw::clear_list(r.OperationalStatus); }

void set_status(R &r, int32_t value) {
  cw::clear_list(r.OperationalStatus);
  r.OperationalStatus[0] = value;
}

bool read_states(R &r, IPMISession *session) {
  return PH_Get_CurrentState_Sensor(&r, session) == 0;
}

void clean(R **array, int count) { hw::clean_sensors(array, count); }

constexpr hw::SensorSource<R, compact_sdr> kSource{
    .creation_class = "CIM_Sensor",
    .read_all = db_get_all_compact_sdrs,
    .read_one = db_get_compact_sdr,
    .preset = preset,
    .fill = PH_Fill_Sensor,
    .read = read_states,
    .clean = clean,
    .failed_reading_fails_get = true,
};

int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_sensor_rows(kSource, array, count, keys_only);
}

int get(R **out, CMPIString **keys) { return hw::get_sensor_row(kSource, out, keys); }

CMPIObjectPath *make_path(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                          const R *, CMPIStatus *);

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::SensorType>("SensorType"),
    cw::custom<R, hw::publish_other_description<R>>("OtherSensorTypeDescription"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::custom<R, hw::publish_possible_states<R>>("PossibleStates"),
    cw::text<&R::CurrentState>("CurrentState"),
    cw::text<&R::Caption>("Caption"),
    cw::text<&R::Description>("Description"),
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::EnabledState>("EnabledState"),
};

constexpr cw::ClassSpec<R> kSensor{
    .cim_class = "CIM_Sensor",
    .keys = hw::sensor_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = clean, .skip = hw::reading_failed<R>},
    .overrides = {.make_path = make_path, .get = get},
    .instance_key_order = hw::kSensorInstanceKeys,
};

CMPIObjectPath *make_path(const CMPIBroker *b, const CMPIContext *c, const CMPIObjectPath *p,
                          const R *r, CMPIStatus *st) {
  return hw::sensor_path<kSensor>(b, c, p, r, st);
}

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(Sensor, kSensor)

// ---- the record's own helpers ------------------------------------------------

int PH_Fill_Sensor(SensorRecord *r, const compact_sdr *row) {
  if (!r || !row) return -1;
  r->SensorType = static_cast<uint16_t>(row->cim_sensor_type);
  cw::copy_text(r->OtherSensorTypeDescription,
                hw::text_of(row->other_sensor_type_description).c_str());
  cw::copy_text(r->RowText, hw::text_of(row->sensor_text).c_str());
  r->EnabledState = 2;
  r->RequestedState = 12;
  r->EventReadingType = static_cast<uint16_t>(row->event_reading_type);
  r->IPMISensorType = static_cast<uint16_t>(row->ipmi_sensor_type);
  r->AssertionMask = static_cast<uint16_t>(row->assertion_mask);
  r->DeassertionMask = static_cast<uint16_t>(row->deassertion_mask);
  r->StateMask = static_cast<uint16_t>(row->state_mask);
  PH_Fill_PossibleStates_Sensor(r);
  return PH_Fill_Caption_Description_ElementName_Sensor(r, row);
}

int PH_Fill_Caption_Description_ElementName_Sensor(SensorRecord *r, const compact_sdr *row) {
  if (!r || !row) return -1;
  // The name runs to the end of the row at most.
  const std::string name =
      hw::text_of(row->sensor_name, sizeof *row - offsetof(compact_sdr, sensor_name));
  const int n = row->sensor_number, a = row->owner_id, b = row->owner_lun;
  const long type = row->ipmi_sensor_type;
  const char *type_name = hw::sensor_type_name(type);
  std::snprintf(r->ElementName, sizeof r->ElementName, "%s(%d.%d.%d)", name.c_str(), n, a, b);
  std::snprintf(r->Description, sizeof r->Description, "%s(%d.%d.%d):%s for %s %d", name.c_str(), n,
                a, b, type_name ? type_name : "OEM RESERVED", hw::entity_name(row->entity_id),
                row->entity_instance);
  const int ert = row->event_reading_type;
  const char *caption = "OEM Reserved";
  if ((ert >= 1 && ert <= 12) || ert == hw::kSensorSpecific)
    caption = type > 191 ? "OEM Reserved" : type_name;
  if (caption)
    std::snprintf(r->Caption, sizeof r->Caption, "%s(%d.%d.%d)", caption, n, a, b);
  else
    r->Caption[0] = '\0';
  return 0;
}

int PH_Fill_PossibleStates_Sensor(SensorRecord *r) { return r ? hw::fill_discrete_states(*r) : -1; }

int PH_Get_CurrentState_Sensor(SensorRecord *r, IPMISession *session) {
  if (!r) return -1;
  SensorDeviceIdFields fields;
  PH_Parse_Sensor_DeviceID(r->DeviceID, &fields);
  return PH_Get_Reading_Sensor(r, session, &fields);
}

int PH_Get_Reading_Sensor(SensorRecord *r, IPMISession *session,
                          const SensorDeviceIdFields *fields) {
  if (!r) return -1;
  hw::Reading reading;
  if (fields) reading = hw::read_sensor(session, *fields);
  switch (reading.outcome) {
    case hw::Outcome::kFailed:
      set_status(*r, 0);
      return -1;
    case hw::Outcome::kUnavailable:
      set_status(*r, 11);
      cw::copy_text(r->CurrentState, "Unknown");
      return 0;
    case hw::Outcome::kGood:
      break;
  }
  r->HealthState = 5;
  set_status(*r, 2);
  hw::discrete_current_state(*r, reading.states);
  if (std::strcmp(r->CurrentState, "Unknown") == 0) r->EnabledState = 5;
  return 0;
}

int PH_Get_Sensor_CurrentState(SensorRecord *r, uint8_t state1, uint8_t state2) {
  if (!r) return -1;
  hw::discrete_current_state(*r, static_cast<uint16_t>(state1 | (state2 & 0x7F) << 8));
  return 0;
}

void PH_Fill_PossibleStates_NumericSensor(SensorRecord *r) {
  if (r) hw::fill_threshold_states(*r);
}

int PH_Get_Analog_CurrentState(SensorRecord *r, uint8_t status) {
  if (r) hw::analog_current_state(*r, static_cast<uint8_t>(status & 0x3F));
  return 0;
}

int IsSkipUnkwonError(const char *, const char *, int32_t first_operational_status) {
  return first_operational_status == 0 ? 1 : 0;
}
