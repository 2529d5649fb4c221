// Building sensor records from the store's SDR rows and live readings, for
// both sensor classes: one record per row, in store order, scoped to the
// host; each filled record gets its own IPMI session for its reading.
//
// An enumeration hands out its records only when it succeeds as a whole:
// on any failure the caller's array and count stay as they were.

#ifndef HARDWARE_SENSORSOURCE_H
#define HARDWARE_SENSORSOURCE_H

#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "LiveReading.h"
#include "SensorRecord.h"
#include "StoreRows.h"

namespace hw {

constexpr const char *kHostClass = "CIM_HostComputerSystem";

template <class R, class Row>
struct SensorSource {
  const char *creation_class;
  int (*read_all)(DBHandle, int *, Row **);
  int (*read_one)(DBHandle, const char *, Row **);
  void (*preset)(R &, bool keys_only);  // lists set empty before the fill
  int (*fill)(R *, const Row *);
  // The live reading: false when it failed.
  bool (*read)(R &, IPMISession *);
  void (*clean)(R **, int);
  bool failed_reading_fails_get;
};

// Keys of one record; the DeviceID is copied within the row's 256 bytes.
template <class R, class Row>
void set_sensor_keys(const SensorSource<R, Row> &src, R &r, const char *host, const Row &row) {
  cw::copy_text(r.SystemCreationClassName, kHostClass);
  cw::copy_text(r.SystemName, host);
  cw::copy_text(r.CreationClassName, src.creation_class);
  char id[sizeof row.device_id + 1] = {};
  std::memcpy(id, row.device_id, sizeof row.device_id);
  cw::copy_text(r.DeviceID, id);
}

// One record from a row, with its reading unless keys only.  false when no
// session could be opened, or when the reading failed and fail_on_reading.
template <class R, class Row>
bool build_sensor(const SensorSource<R, Row> &src, R &r, const char *host, const Row &row,
                  bool keys_only, bool fail_on_reading) {
  set_sensor_keys(src, r, host, row);
  src.preset(r, keys_only);
  if (keys_only) return true;
  src.fill(&r, &row);
  Session session;
  if (!session.open()) return false;
  return src.read(r, session.get()) || !fail_on_reading;
}

template <class R, class Row>
int enumerate_sensor_rows(const SensorSource<R, Row> &src, R **array, int *count, int keys_only) {
  if (!array || !count) return -1;
  Store store;
  if (!store.open()) return -1;
  Row *rows = nullptr;
  int n = 0;
  if (src.read_all(store.get(), &n, &rows) != 0) {
    std::free(rows);
    return -1;
  }
  if (!rows || n <= 0) {
    std::free(rows);
    return 0;
  }
  char host[256] = {};
  R *built = nullptr;
  int built_count = 0;
  int rc = PH_GetHostSystemName(host) == 0 && cw::append_records(&built, &built_count, n) ? 0 : -1;
  for (int i = 0; rc == 0 && i < n; ++i)
    if (!build_sensor(src, built[i], host, rows[i], keys_only != 0, false)) rc = -1;
  std::free(rows);
  if (rc == 0) {
    R *first = cw::append_records(array, count, n);
    if (first) {
      std::memcpy(static_cast<void *>(first), built, static_cast<std::size_t>(n) * sizeof(R));
      std::free(built);
      return 0;
    }
    rc = -1;
  }
  src.clean(&built, built_count);
  return rc;
}

// The keyed read: key values in the key list's order, DeviceID,
// SystemName, CreationClassName, SystemCreationClassName.
template <class R, class Row>
int get_sensor_row(const SensorSource<R, Row> &src, R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  const char *want[4];
  for (int i = 0; i < 4; ++i) {
    want[i] = keys[i] ? keys[i]->ft->getCharPtr(keys[i], nullptr) : nullptr;
    if (!want[i]) return -1;
  }
  const char *device_id = want[0], *system_name = want[1], *creation_class = want[2],
             *system_class = want[3];
  if (std::strcmp(creation_class, src.creation_class) != 0) return -1;
  Store store;
  if (!store.open()) return -1;
  char host[256] = {};
  if (PH_GetHostSystemName(host) != 0) return -1;
  Row *row = nullptr;
  if (src.read_one(store.get(), device_id, &row) != 0 || !row) {
    std::free(row);
    return -1;
  }
  R *record = static_cast<R *>(std::calloc(1, sizeof(R)));
  bool ok = record && build_sensor(src, *record, host, *row, false, src.failed_reading_fails_get);
  std::free(row);
  ok = ok && std::strncmp(record->DeviceID, device_id, 256) == 0 &&
       std::strncmp(record->SystemCreationClassName, system_class, 256) == 0 &&
       std::strncmp(record->CreationClassName, creation_class, 256) == 0 &&
       std::strncmp(record->SystemName, system_name, 256) == 0;
  if (!ok) {
    src.clean(&record, record ? 1 : 0);
    return -1;
  }
  *out = record;
  return 0;
}

// The key list of both sensor classes, and the other order their
// instances set the keys in.
template <class R>
inline constexpr cw::Key<R> sensor_keys[] = {
    cw::key<&R::DeviceID>("DeviceID"),
    cw::key<&R::SystemName>("SystemName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
};
inline constexpr const char *kSensorInstanceKeys[] = {"SystemCreationClassName", "SystemName",
                                                      "CreationClassName", "DeviceID"};

// A sensor whose reading failed: enumerations and instance arrays pass it over.
template <class R>
bool reading_failed(const R &r) {
  return IsSkipUnkwonError(r.DeviceID, r.ElementName, r.OperationalStatus[0]) == 1;
}

// The object path of a sensor: its keys in the order SystemCreationClassName,
// DeviceID, CreationClassName, SystemName (instances carry them in the
// descriptor's order).
template <const auto &S, class R>
CMPIObjectPath *sensor_path(const CMPIBroker *b, const CMPIContext *, const CMPIObjectPath *request,
                            const R *r, CMPIStatus *st) {
  CMPIObjectPath *path = r ? cw::Family<S>::new_path(b, request) : nullptr;
  const char *keys[][2] = {{"SystemCreationClassName", r ? r->SystemCreationClassName : ""},
                           {"DeviceID", r ? r->DeviceID : ""},
                           {"CreationClassName", r ? r->CreationClassName : ""},
                           {"SystemName", r ? r->SystemName : ""}};
  for (const auto &[name, value] : keys) {
    if (!path) break;
    if (value[0] == '\0' ||
        path->ft->addKey(path, name, reinterpret_cast<const CMPIValue *>(value), CMPI_chars).rc !=
            CMPI_RC_OK) {
      cw::release(path);
      path = nullptr;
    }
  }
  if (!path) cw::set_status(b, st, CMPI_RC_ERR_FAILED, "Make ObjectPath failed.");
  return path;
}

// OtherSensorTypeDescription: a single blank stands for none.
template <class R>
bool publish_other_description(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                               const R &r) {
  const char *text = r.OtherSensorTypeDescription;
  if (text[0] == '\0' || std::strcmp(text, " ") == 0) return true;
  CMPIValue v;
  v.chars = const_cast<char *>(text);
  return cw::set_value(inst, name, v, CMPI_chars);
}

// PossibleStates as a string array; left out when empty.
template <class R>
bool publish_possible_states(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                             const R &r) {
  if (!r.PossibleStates[0]) return true;
  CMPIArray *array = PH_Dup_variable_string_Array(b, r.PossibleStates);
  if (!array) return true;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

// Frees every record's PossibleStates, then the array.
template <class R>
void clean_sensors(R **array, int count) {
  if (!array) return;
  if (*array)
    for (int i = 0; i < count; ++i)
      for (char *&text : (*array)[i].PossibleStates) {
        std::free(text);
        text = nullptr;
      }
  std::free(*array);
  *array = nullptr;
}

}  // namespace hw

#endif  // HARDWARE_SENSORSOURCE_H
