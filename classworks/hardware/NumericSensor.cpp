// CIM_NumericSensor: the BMC's threshold sensors, one instance per full SDR
// row of the store, scoped to the host.  Beside the states of CIM_Sensor it
// publishes the live reading converted to units and scaled by 100, the
// SDR's units, conversion factors and limits, and the thresholds the SDR
// marks readable (converted the same way).
//
// Departures from the common family: as CIM_Sensor, records own their
// PossibleStates and enumerations pass over sensors whose reading failed;
// unlike CIM_Sensor, a get answers such a sensor (OperationalStatus {0}).
// Limits whose raw value is 0 are left out; thresholds are published, 0
// included, only when enabled.  The sensor number of a DeviceID is read
// strictly (0 to 255 in plain decimal, LiveReading.h): any other text is a
// failed reading, never a reading of whatever sensor a lenient conversion
// would name.
//
// CurrentReading is published only for a good reading (OperationalStatus
// {2}): a sensor whose reading failed or is unavailable has no value, and
// a 0 would read as a measured one.  SettableThresholds is the DMTF
// uint16[] of the record's list, which nothing fills: an empty list leaves
// it out, as every empty list is.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SensorSource.h"
#include "SensorStates.h"

namespace {

using R = NumericSensorRecord;

void preset(R &r, bool keys_only) {
  cw::clear_list(r.OperationalStatus);
  if (keys_only) return;
  cw::clear_list(r.SupportedThresholds);
  cw::clear_list(r.EnabledThresholds);
  cw::clear_list(r.SettableThresholds);
}

void set_status(R &r, int32_t value) {
  cw::clear_list(r.OperationalStatus);
  r.OperationalStatus[0] = value;
}

bool read_reading(R &r, IPMISession *session) {
  SensorDeviceIdFields fields;
  PH_Parse_Sensor_DeviceID(r.DeviceID, &fields);
  return PH_Get_Reading_NumericSensor(&r, session, &fields) == 0;
}

void clean(R **array, int count) { hw::clean_sensors(array, count); }

constexpr hw::SensorSource<R, full_sdr> kSource{
    .creation_class = "CIM_NumericSensor",
    .read_all = db_get_all_full_sdrs,
    .read_one = db_get_full_sdr,
    .preset = preset,
    .fill = PH_Fill_NumericSensor,
    .read = read_reading,
    .clean = clean,
    .failed_reading_fails_get = false,
};

int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_sensor_rows(kSource, array, count, keys_only);
}

int get(R **out, CMPIString **keys) { return hw::get_sensor_row(kSource, out, keys); }

// A raw value converted to units, times 100, rounded.
CMPISint32 converted(const R &r, int32_t raw) {
  return static_cast<CMPISint32>(std::lrintf(PH_ConvertRawReading(raw, &r) * 100.0f));
}

bool publish_sint32(const CMPIInstance *inst, const char *name, CMPISint32 value) {
  CMPIValue v;
  v.sint32 = value;
  return cw::set_value(inst, name, v, CMPI_sint32);
}

// CurrentReading, for a good reading only: a raw reading of 0 is published
// as 0 without conversion.
bool publish_current(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  if (r.OperationalStatus[0] != 2) return true;
  return publish_sint32(inst, name, r.RawReading == 0 ? 0 : converted(r, r.RawReading));
}

// A limit: converted, and left out when its raw value is 0.
template <int32_t R::*M>
bool publish_limit(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  return r.*M == 0 || publish_sint32(inst, name, converted(r, r.*M));
}

// A threshold: converted (0 included), only when enabled.
template <int32_t R::*M, int32_t Code>
bool publish_threshold(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  return PH_Get_Index_uint16A(r.EnabledThresholds, Code) < 0 ||
         publish_sint32(inst, name, converted(r, r.*M));
}

bool publish_is_linear(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  CMPIValue v;
  v.boolean = !(r.Linearization >= 112 && r.Linearization <= 127);
  return cw::set_value(inst, name, v, CMPI_boolean);
}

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
    cw::custom<R, publish_current>("CurrentReading"),
    cw::uint16<&R::BaseUnits>("BaseUnits"),
    cw::sint32<&R::UnitModifier>("UnitModifier"),
    cw::uint16<&R::RateUnits>("RateUnits"),
    cw::custom<R, publish_limit<&R::NominalReading>>("NominalReading"),
    cw::custom<R, publish_limit<&R::NormalMax>>("NormalMax"),
    cw::custom<R, publish_limit<&R::NormalMin>>("NormalMin"),
    cw::custom<R, publish_limit<&R::MaxReadable>>("MaxReadable"),
    cw::custom<R, publish_limit<&R::MinReadable>>("MinReadable"),
    cw::uint32<&R::Resolution>("Resolution"),
    cw::sint32<&R::Tolerance>("Tolerance"),
    cw::sint32<&R::Accuracy>("Accuracy"),
    cw::custom<R, publish_is_linear>("IsLinear"),
    cw::uint16_list<&R::SupportedThresholds>("SupportedThresholds"),
    cw::uint16_list<&R::EnabledThresholds>("EnabledThresholds"),
    cw::uint16_list<&R::SettableThresholds>("SettableThresholds"),
    cw::custom<R, publish_threshold<&R::LowerThresholdNonCritical, 0>>("LowerThresholdNonCritical"),
    cw::custom<R, publish_threshold<&R::UpperThresholdNonCritical, 1>>("UpperThresholdNonCritical"),
    cw::custom<R, publish_threshold<&R::LowerThresholdCritical, 2>>("LowerThresholdCritical"),
    cw::custom<R, publish_threshold<&R::UpperThresholdCritical, 3>>("UpperThresholdCritical"),
    cw::custom<R, publish_threshold<&R::LowerThresholdFatal, 4>>("LowerThresholdFatal"),
    cw::custom<R, publish_threshold<&R::UpperThresholdFatal, 5>>("UpperThresholdFatal"),
};

constexpr cw::ClassSpec<R> kNumericSensor{
    .cim_class = "CIM_NumericSensor",
    .keys = hw::sensor_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = clean, .skip = hw::reading_failed<R>},
    .overrides = {.make_path = make_path, .get = get},
    .instance_key_order = hw::kSensorInstanceKeys,
};

CMPIObjectPath *make_path(const CMPIBroker *b, const CMPIContext *c, const CMPIObjectPath *p,
                          const R *r, CMPIStatus *st) {
  return hw::sensor_path<kNumericSensor>(b, c, p, r, st);
}

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(NumericSensor, kNumericSensor)

// ---- the record's own helpers ------------------------------------------------

int PH_Fill_NumericSensor(NumericSensorRecord *r, const full_sdr *row) {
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
  r->BaseUnits = static_cast<uint16_t>(row->base_unit);
  r->UnitModifier = row->analog_format;
  r->RateUnits = static_cast<uint16_t>(row->rate_unit);
  r->NominalReading = row->nominal_reading;
  r->NormalMax = row->normal_max;
  r->NormalMin = row->normal_min;
  r->MaxReadable = row->max_reading;
  r->MinReadable = row->min_reading;
  r->Resolution = static_cast<uint32_t>(row->exponents);
  r->Tolerance = row->m;
  r->Accuracy = row->b;
  r->Linearization = row->linearization;
  r->Hysteresis = 0;
  r->LowerThresholdNonCritical = row->lower_non_critical;
  r->UpperThresholdNonCritical = row->upper_non_critical;
  r->LowerThresholdCritical = row->lower_critical;
  r->UpperThresholdCritical = row->upper_critical;
  r->LowerThresholdFatal = row->lower_non_recoverable;
  r->UpperThresholdFatal = row->upper_non_recoverable;
  hw::fill_threshold_states(*r);
  PH_Fill_Caption_Description_ElementName_NumericSensor(r, row);
  return PH_Fill_Settable_SupportedThresholds_NumericSensor(r, row);
}

int PH_Fill_Caption_Description_ElementName_NumericSensor(NumericSensorRecord *r,
                                                          const full_sdr *row) {
  if (!r || !row) return -1;
  const std::string name =
      hw::text_of(row->sensor_name, sizeof *row - offsetof(full_sdr, sensor_name));
  const int n = row->sensor_number, a = row->owner_id, b = row->owner_lun;
  std::snprintf(r->ElementName, sizeof r->ElementName, "%s(%d.%d.%d)", name.c_str(), n, b, a);
  r->Caption[0] = r->Description[0] = '\0';
  const int ert = row->event_reading_type;
  const long type = row->ipmi_sensor_type;
  if (!((ert >= 1 && ert <= 12) || ert == hw::kSensorSpecific)) return 0;
  const char *type_name = type > 191 ? "OEM Reserved" : hw::sensor_type_name(type);
  if (!type_name) return 0;
  std::snprintf(r->Caption, sizeof r->Caption, "%s(%d.%d.%d)", type_name, n, b, a);
  std::snprintf(r->Description, sizeof r->Description, "%s(%d.%d.%d):%s for %s %d", name.c_str(), n,
                b, a, type_name, hw::entity_name(row->entity_id), row->entity_instance);
  return 0;
}

int PH_Fill_Settable_SupportedThresholds_NumericSensor(NumericSensorRecord *r,
                                                       const full_sdr *row) {
  if (!r || !row) return -1;
  cw::clear_list(r->SupportedThresholds);
  cw::clear_list(r->EnabledThresholds);
  int k = 0;
  for (int bit = 0; bit < 6; ++bit)
    if (row->state_mask & (1 << bit)) {
      r->SupportedThresholds[k] = r->EnabledThresholds[k] = ipmi_threshold_dmtf_mapping[bit];
      ++k;
    }
  return 0;
}

int PH_Get_CurrentState_NumericSensor(NumericSensorRecord *r, IPMISession *session) {
  if (!r) return 0;
  SensorDeviceIdFields fields;
  PH_Parse_Sensor_DeviceID(r->DeviceID, &fields);
  PH_Get_Reading_NumericSensor(r, session, &fields);
  return 0;
}

int PH_Get_Reading_NumericSensor(NumericSensorRecord *r, IPMISession *session,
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
      return 0;
    case hw::Outcome::kGood:
      break;
  }
  r->RawReading = reading.raw;
  r->HealthState = 5;
  set_status(*r, 2);
  hw::analog_current_state(*r, static_cast<uint8_t>(reading.threshold & 0x3F));
  return 0;
}

float PH_ConvertRawReading(int32_t raw, const NumericSensorRecord *r) {
  if (!r) return static_cast<float>(raw);
  ReadingFactorText factors{};
  std::snprintf(factors.slot[0], sizeof factors.slot[0], "%d", r->MaxReadable);
  std::snprintf(factors.slot[1], sizeof factors.slot[1], "%d", r->MinReadable);
  std::snprintf(factors.slot[2], sizeof factors.slot[2], "%u", r->Resolution);
  std::snprintf(factors.slot[3], sizeof factors.slot[3], "%d", r->UnitModifier);
  std::snprintf(factors.slot[4], sizeof factors.slot[4], "%d", r->Tolerance);
  std::snprintf(factors.slot[5], sizeof factors.slot[5], "%d", r->Accuracy);
  std::snprintf(factors.slot[6], sizeof factors.slot[6], "%d", r->Linearization);
  char text[16];
  std::snprintf(text, sizeof text, "%d", raw);
  float value = static_cast<float>(raw);
  PH_ConvertReading(&factors, text, &value);  // an unknown data format leaves the raw value
  return value;
}

int PH_Get_Index_uint16A(const int32_t *list, int32_t value) {
  if (!list) return -1;
  for (int i = 0; list[i] >= 0; ++i)
    if (list[i] == value) return i;
  return -1;
}
