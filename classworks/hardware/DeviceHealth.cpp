// Device health from sensors: the state-to-health table, and the two
// exported functions through which code outside this library derives the
// health of a fan or a power supply from the sensors that watch it.
//
// PH_DeviceInstance judges a device by its discrete sensors (the CIM_Sensor
// instances) alone, the contract its outside callers were written against;
// a numeric sensor's threshold state shows in the device classes' own
// health instead.  The store's sensor rows are read once per
// call rather than once per sensor (each table only when a sensor of its
// class is asked about).

#include "DeviceHealth.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClassModule.h"
#include "LiveReading.h"
#include "SensorRecord.h"
#include "SensorStates.h"
#include "StoreRows.h"

extern "C" {

const LogDevHealthState logdev_health_state_mapping[LOGDEV_HEALTH_STATES] = {
    {"Unknown", 0, 0},
    {"State Deasserted", 0, 0},
    {"State Asserted", 0, 0},
    {"D0 Power State", 0, 0},
    {"D1 Power State", 0, 0},
    {"D2 Power State", 0, 0},
    {"D3 Power State", 0, 0},
    {"transition to In Test", 0, 2},
    {"Good", 5, 2},
    {"Transition to Active", 5, 2},
    {"Predictive Failure deasserted", 5, 2},
    {"Limit Not Exceeded", 5, 2},
    {"Performance Met", 5, 2},
    {"transition to OK", 5, 2},
    {"Monitor", 5, 2},
    {"Informational", 5, 2},
    {"Device Inserted/Device Present", 5, 2},
    {"Device Enabled", 5, 2},
    {"transition to Running", 5, 2},
    {"transition to On Line", 5, 2},
    {"transition to Power Save", 5, 2},
    {"Fully Redundant", 5, 2},
    {"Non-redundant:Sufficient Resources from Redundant", 5, 2},
    {"Presence detected Assert", 5, 2},
    {"Power Supply Failure detected Deassert", 5, 2},
    {"Predictive Failure Deassert", 5, 2},
    {"Power Supply input lost (AC/DC) Deassert", 5, 2},
    {"Power Supply input lost or out-of-range Deassert", 5, 2},
    {"Power Supply input out-of-range - but present Deassert", 5, 2},
    {"Configuration error Deassert", 5, 2},
    {"Power Off/Power Down Deassert", 5, 2},
    {"Power Cycle Assert", 5, 2},
    {"Power Cycle Deassert", 5, 2},
    {"240VA Power Down Deassert", 5, 2},
    {"Interlock Power Down Deassert", 5, 2},
    {"AC lost Deassert", 5, 2},
    {"Soft Power Control Failure Deassert", 5, 2},
    {"Power Unit Failure detected Deassert", 5, 2},
    {"Entity Present Assert", 5, 2},
    {"Entity Absent Deassert", 5, 2},
    {"Entity Disabled Deassert", 5, 2},
    {"Normal", 5, 2},
    {"Non-redundant:Sufficient Resources from Insufficient Resources", 5, 4},
    {"Transition to Idle", 5, 9},
    {"Power Supply input out-of-range - but present Assert", 10, 2},
    {"Performance Lags", 10, 3},
    {"transition to Degraded", 10, 3},
    {"Redundancy Degraded", 10, 3},
    {"Redundancy Degraded from Fully Redundant", 10, 3},
    {"Redundancy Degraded from Non Redundant", 10, 3},
    {"Transition to Busy", 10, 4},
    {"Non-redundant:Insufficient Resources", 10, 4},
    {"Predictive Failure asserted", 10, 5},
    {"Predictive Failure Assert", 10, 5},
    {"Install Error", 10, 6},
    {"transition to Power Off", 10, 9},
    {"Device Removed/Device Absent", 10, 12},
    {"Presence detected Deassert", 10, 12},
    {"Entity Present Deassert", 10, 12},
    {"Entity Absent Assert", 10, 12},
    {"transition to Off Line", 10, 13},
    {"transition to Off Duty", 10, 13},
    {"Power Off/Power Down Assert", 10, 13},
    {"240VA Power Down Assert", 10, 13},
    {"Interlock Power Down Assert", 10, 13},
    {"Device Disabled", 10, 15},
    {"Entity Disabled Assert", 10, 15},
    {"Lower Non-Critical", 15, 3},
    {"Upper Non-Critical", 15, 3},
    {"transition to Non-Critical from OK", 15, 3},
    {"transition to Non-Critical from more severe", 15, 3},
    {"Limit Exceeded", 15, 4},
    {"Bad", 15, 6},
    {"Redundancy Lost", 15, 6},
    {"Configuration error Assert", 15, 6},
    {"Power Supply Failure detected Assert", 20, 6},
    {"Power Supply input lost (AC/DC) Assert", 20, 6},
    {"Power Supply input lost or out-of-range Assert", 20, 6},
    {"AC lost Assert", 20, 6},
    {"Soft Power Control Failure Assert", 20, 6},
    {"Power Unit Failure detected Assert", 20, 6},
    {"Lower Critical", 25, 6},
    {"Upper Critical", 25, 6},
    {"transition to Critical from less severe", 25, 6},
    {"transition to Critical from Non-recoverable", 25, 6},
    {"Lower Fatal", 30, 7},
    {"Upper Fatal", 30, 7},
    {"transition to Non-recoverable from less severe", 30, 7},
    {"transition to Non-recoverable", 30, 7},
};

}  // extern "C"

namespace hw {
namespace {

constexpr std::size_t kStateCompared = 63;  // characters of a CurrentState that are compared

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
template <class T>
using Rows = std::unique_ptr<T[], FreeDeleter>;

// The two tables of sensor rows: the compact rows describe the CIM_Sensor
// instances, the full rows the CIM_NumericSensor instances.
enum class Table { kCompact, kFull };

// The table of a sensor class (compared ignoring case), or none.
std::optional<Table> table_of_class(const std::string &sensor_class) {
  if (strcasecmp(sensor_class.c_str(), "CIM_Sensor") == 0) return Table::kCompact;
  if (strcasecmp(sensor_class.c_str(), "CIM_NumericSensor") == 0) return Table::kFull;
  return std::nullopt;
}

// The store's sensor rows, each table read only when asked for and then
// kept for any number of questions.
class SensorRows {
 public:
  // Reads one table (once); false when the store cannot be read.
  bool load(Table table) {
    if (table == Table::kCompact ? compact_loaded_ : full_loaded_) return true;
    Store store;
    if (!store.open()) return false;
    if (table == Table::kCompact) {
      compact_sdr *rows = nullptr;
      compact_loaded_ = db_get_all_compact_sdrs(store.get(), &compact_count_, &rows) == 0;
      compact_.reset(rows);
      return compact_loaded_;
    }
    full_sdr *rows = nullptr;
    full_loaded_ = db_get_all_full_sdrs(store.get(), &full_count_, &rows) == 0;
    full_.reset(rows);
    return full_loaded_;
  }

  // Whether the sensor with this DeviceID, described by a row of the
  // (loaded) table, watches the device.
  bool watches(Table table, const char *sensor_id, const DeviceKind &kind,
               const char *device_id) const {
    return table == Table::kCompact
               ? any_row(compact_.get(), compact_count_, false, sensor_id, kind, device_id)
               : any_row(full_.get(), full_count_, true, sensor_id, kind, device_id);
  }

  template <class F>
  void each_compact(F &&f) const {
    for (int i = 0; compact_ && i < compact_count_; ++i) f(compact_[i]);
  }
  template <class F>
  void each_full(F &&f) const {
    for (int i = 0; full_ && i < full_count_; ++i) f(full_[i]);
  }

 private:
  template <class Row>
  static bool any_row(const Row *rows, int count, bool full, const char *sensor_id,
                      const DeviceKind &kind, const char *device_id) {
    for (int i = 0; rows && i < count; ++i) {
      const std::string expected = watched_device_id(rows[i], full, kind);
      if (!expected.empty() && expected == device_id &&
          std::strncmp(rows[i].device_id, sensor_id, sizeof rows[i].device_id) == 0)
        return true;
    }
    return false;
  }

  Rows<compact_sdr> compact_;
  Rows<full_sdr> full_;
  int compact_count_ = 0, full_count_ = 0;
  bool compact_loaded_ = false, full_loaded_ = false;
};

const DeviceKind *kind_of_class(const char *cls) {
  if (!cls) return nullptr;
  if (strcasecmp(cls, "CIM_Fan") == 0) return &kFanDevice;
  if (strcasecmp(cls, "CIM_PowerSupply") == 0) return &kPowerSupplyDevice;
  return nullptr;
}

std::string class_of(const CMPIInstance *inst) {
  if (!inst || !inst->ft) return "";
  CMPIObjectPath *path = inst->ft->getObjectPath(inst, nullptr);
  CMPIString *name = path ? path->ft->getClassName(path, nullptr) : nullptr;
  const char *text = name ? name->ft->getCharPtr(name, nullptr) : nullptr;
  return text ? text : "";
}

// A string property's text, or "" (no value, another type).
std::string string_property(const CMPIInstance *inst, const char *name) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = inst->ft->getProperty(inst, name, &rc);
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_string || (d.state & CMPI_nullValue) || !d.value.string)
    return "";
  const char *text = d.value.string->ft->getCharPtr(d.value.string, nullptr);
  return text ? text : "";
}

// The association test: reads the table of the sensor's own class alone;
// -1 for a sensor or device of another class, or a table that cannot be
// read.
int associated(SensorRows &rows, const CMPIInstance *sensor, const CMPIInstance *device) {
  const DeviceKind *kind = kind_of_class(class_of(device).c_str());
  const std::optional<Table> table = table_of_class(class_of(sensor));
  if (!kind || !table || !rows.load(*table)) return -1;
  return rows.watches(*table, string_property(sensor, "DeviceID").c_str(), *kind,
                      string_property(device, "DeviceID").c_str())
             ? 0
             : -1;
}

// The CIM_Sensor instances as their instance array gives them.
CMPIArray *discrete_sensors(const CMPIBroker *b, const CMPIContext *ctx, const char **properties) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path = b->eft->newObjectPath(b, "root/cimv2", "CIM_Sensor", &rc);
  if (!path || rc.rc != CMPI_RC_OK) return nullptr;
  CMPIArray *array = PH_Sensor_GetInstArray(path, b, ctx, properties);
  cw::release(path);
  return array;
}

// One sensor row on an entity, read live and folded into the outputs.
template <class R, class Row>
bool fold_sensor(const Row &row, IPMISession *session, int (*fill)(R *, const Row *),
                 int (*read)(R *, IPMISession *), int32_t *health, int32_t *status) {
  R r{};
  cw::clear_list(r.OperationalStatus);
  if constexpr (requires(R x) { x.SupportedThresholds; }) {
    cw::clear_list(r.SupportedThresholds);
    cw::clear_list(r.EnabledThresholds);
    cw::clear_list(r.SettableThresholds);
  }
  cw::copy_text(r.DeviceID, text_of(row.device_id).c_str());
  fill(&r, &row);
  read(&r, session);
  bool known = r.OperationalStatus[0] != 0 && raise_health(r.CurrentState, health, status);
  free_states(r);
  return known;
}

}  // namespace

bool raise_health(std::string_view state, int32_t *health, int32_t *status) {
  std::string text(state.substr(0, kStateCompared));
  bool found = false;
  for (const LogDevHealthState &row : logdev_health_state_mapping) {
    if (strcasecmp(row.state, text.c_str()) != 0) continue;
    found = true;
    if (static_cast<uint32_t>(row.HealthState) > static_cast<uint32_t>(*health))
      *health = row.HealthState;
    if (static_cast<uint32_t>(row.OperationalStatus) > static_cast<uint32_t>(*status))
      *status = row.OperationalStatus;
  }
  return found;
}

bool entity_health(int entity_id, int entity_instance, int32_t *health, int32_t *status) {
  SensorRows rows;
  if (!rows.load(Table::kCompact) || !rows.load(Table::kFull)) return false;
  Session session;
  if (!session.open()) return false;
  bool known = false;
  const auto on_entity = [&](const auto &row) {
    return row.entity_id == entity_id && row.entity_instance == entity_instance;
  };
  rows.each_compact([&](const compact_sdr &row) {
    if (on_entity(row))
      known |= fold_sensor<SensorRecord>(row, session.get(), PH_Fill_Sensor,
                                         PH_Get_CurrentState_Sensor, health, status);
  });
  rows.each_full([&](const full_sdr &row) {
    if (on_entity(row))
      known |= fold_sensor<NumericSensorRecord>(row, session.get(), PH_Fill_NumericSensor,
                                                PH_Get_CurrentState_NumericSensor, health, status);
  });
  return known;
}

}  // namespace hw

int IsAssociated(const CMPIInstance *sensor, const CMPIInstance *device) {
  return cw::guarded(
      [&] {
        hw::SensorRows rows;
        return hw::associated(rows, sensor, device);
      },
      [] { return -1; });
}

int PH_DeviceInstance(const CMPIBroker *b, const CMPIContext *ctx, const void *,
                      const CMPIInstance *device, const char **properties, int32_t *health,
                      int32_t *status) {
  return cw::guarded(
      [&] {
        if (!b || !health || !status) return -1;
        if (!hw::kind_of_class(hw::class_of(device).c_str())) return -1;
        hw::SensorRows rows;
        if (!rows.load(hw::Table::kCompact)) return -1;
        CMPIArray *array = hw::discrete_sensors(b, ctx, properties);
        const CMPICount n = array ? array->ft->getSize(array, nullptr) : 0;
        bool matched = false;
        for (CMPICount i = 0; i < n; ++i) {
          CMPIData d = array->ft->getElementAt(array, i, nullptr);
          if ((d.state & CMPI_nullValue) || d.type != CMPI_instance || !d.value.inst) continue;
          if (hw::associated(rows, d.value.inst, device) != 0) continue;
          matched |=
              hw::raise_health(hw::string_property(d.value.inst, "CurrentState"), health, status);
        }
        cw::release(array);
        return matched ? 0 : -1;
      },
      [] { return -1; });
}
