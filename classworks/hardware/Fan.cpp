// CIM_Fan: the host's fans, one instance per fan sensor that the store
// lists (physical element type 2048: first its full SDR rows, then its
// compact ones), scoped to the host.  A fan's health is a live reading of
// its sensor.
//
// Departures from the common family:
// - A fan is named so that the device-health functions find its sensors:
//   its DeviceID is what its sensor row watches (DeviceHealth.h), e.g.
//   29:1:Fan for the speed sensor of fan entity 1, 29:5:32:0:Fan for a fan
//   inside a power supply; a fan sensor elsewhere keeps the form
//   <entity>:<instance>:<sensor number>:Fan.  Two sensors of one fan make
//   one instance (the first row's).
// - The health of a threshold (full-row) fan sensor follows the state its
//   sensor publishes through the device-health table (a fan below a lower
//   threshold is HealthState 15 and OperationalStatus {3}); a discrete
//   (compact-row) one is 5 and {2} after a good reading.
// - An enumeration opens one IPMI session for all fans, and none for names.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ClassModule.h"
#include "DeviceHealth.h"
#include "DeviceRecords.h"
#include "HostDevice.h"
#include "LiveReading.h"
#include "SensorStates.h"
#include "StoreRows.h"

namespace {

using R = FanRecord;

template <class Row>
std::string fan_device_id(const Row &row, bool full_row) {
  std::string id = hw::watched_device_id(row, full_row, hw::kFanDevice);
  if (id.empty())
    id = std::to_string(row.entity_id) + ":" + std::to_string(row.entity_instance) + ":" +
         std::to_string(row.sensor_number) + ":Fan";
  return id;
}

template <class Row>
void fill_texts(R &r, const Row &row, int first, int second) {
  const int n = row.sensor_number, e = row.entity_id, i = row.entity_instance;
  std::snprintf(r.Description, sizeof r.Description, "%s(%d.%d.%d) for %d:%d", "Fan", n, first,
                second, e, i);
  std::snprintf(r.ElementName, sizeof r.ElementName, "%s(%d:%d)",
                hw::text_of(row.sensor_name).c_str(), e, i);
  std::snprintf(r.Caption, sizeof r.Caption, "%s %d", "Fan", n);
  r.DesiredSpeed = 0;
  r.EnabledState = 5;
  r.RequestedState = 12;
  r.VariableSpeed = 0;
  r.ActiveCooling = 1;
  cw::clear_list(r.OperationalStatus);
}

void set_health(R &r, int32_t health, int32_t status) {
  r.HealthState = static_cast<uint16_t>(health);
  cw::clear_list(r.OperationalStatus);
  r.OperationalStatus[0] = status;
}

// The health of one reading: failed 0 {0}, unavailable 0 {11}; a good one
// of a threshold sensor by the threshold it crossed, else 5 {2}.
void apply_reading(R &r, const hw::Reading &reading, bool threshold) {
  switch (reading.outcome) {
    case hw::Outcome::kFailed:
      return set_health(r, 0, 0);
    case hw::Outcome::kUnavailable:
      return set_health(r, 0, 11);
    case hw::Outcome::kGood:
      break;
  }
  int32_t health = 0, status = 0;
  struct {
    char CurrentState[128];
  } state;
  hw::analog_current_state(state, static_cast<uint8_t>(reading.threshold & 0x3F));
  if (!threshold || !hw::raise_health(state.CurrentState, &health, &status)) health = 5, status = 2;
  set_health(r, health, status);
}

hw::Reading read_fan(int sensor_number, IPMISession *session) {
  SensorDeviceIdFields fields{};
  std::snprintf(fields.field[1], sizeof fields.field[1], "%d", sensor_number);
  return hw::read_sensor(session, fields);
}

// The fans of both tables, without a second instance of one fan.
int enumerate_fans(R **array, int *count, int keys_only) {
  hw::Store store;
  if (!store.open()) return -1;
  full_sdr *full = nullptr;
  compact_sdr *compact = nullptr;
  int n_full = 0, n_compact = 0;
  bool read =
      db_get_all_full_sdrs_by_phy_elem_type(store.get(), SMASH_PHY_ELEM_FAN, &n_full, &full) == 0 &&
      db_get_all_compact_sdrs_by_phy_elem_type(store.get(), SMASH_PHY_ELEM_FAN, &n_compact,
                                               &compact) == 0;
  struct Rows {
    full_sdr *full;
    compact_sdr *compact;
    ~Rows() {
      std::free(full);
      std::free(compact);
    }
  } rows{full, compact};
  if (!read) return -1;
  if ((!full || n_full <= 0) && (!compact || n_compact <= 0)) return 0;
  char host[256] = {};
  if (PH_GetHostSystemName(host) != 0) return -1;
  std::optional<hw::Session> session;
  if (!keys_only && !session.emplace().open()) return -1;

  std::vector<R> fans;
  const auto add = [&](const auto &row, bool full_row) {
    const std::string id = fan_device_id(row, full_row);
    for (const R &f : fans)
      if (id == f.DeviceID) return;
    R r{};
    hw::set_host_device_keys(r, host, "CIM_Fan", id.c_str());
    if (!keys_only) {
      if constexpr (std::is_same_v<std::decay_t<decltype(row)>, full_sdr>)
        PH_Fill_Fan_Full_SDR(&r, &row, session->get());
      else
        PH_Fill_Fan_Compact_SDR(&r, &row, session->get());
    }
    fans.push_back(r);
  };
  for (int i = 0; full && i < n_full; ++i) add(full[i], true);
  for (int i = 0; compact && i < n_compact; ++i) add(compact[i], false);

  R *first = cw::append_records(array, count, static_cast<int>(fans.size()));
  if (!first) return -1;
  std::copy(fans.begin(), fans.end(), first);
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::Description>("Description"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Caption>("Caption"),
    cw::uint64<&R::DesiredSpeed>("DesiredSpeed"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::boolean<&R::VariableSpeed>("VariableSpeed"),
    cw::boolean<&R::ActiveCooling>("ActiveCooling"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
};

constexpr cw::ClassSpec<R> kFan{
    .cim_class = "CIM_Fan",
    .keys = hw::host_device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_fans},
    .instance_key_order = hw::kHostDeviceInstanceKeys,
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(Fan, kFan)

void PH_Fill_Fan_Full_SDR(FanRecord *r, const full_sdr *row, IPMISession *session) {
  if (!r || !row) return;
  fill_texts(*r, *row, row->owner_lun, row->owner_id);
  apply_reading(*r, read_fan(row->sensor_number, session), true);
}

void PH_Fill_Fan_Compact_SDR(FanRecord *r, const compact_sdr *row, IPMISession *session) {
  if (!r || !row) return;
  fill_texts(*r, *row, row->owner_id, row->owner_lun);
  PH_Fill_HealthState(r, row->sensor_number, session);
}

void PH_Fill_HealthState(FanRecord *r, int sensor_number, IPMISession *session) {
  if (r) apply_reading(*r, read_fan(sensor_number, session), false);
}
