// The fans, redundancy sets and power supplies that the sensor data records
// describe (see smashstore/sensor_devices.h): selections of the two SDR
// kinds, so they need no table and no fixture rows of their own.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore {
namespace {

// Answers questions about fans, redundancy sets and power supplies by filtering the compact and
// full SDR rows. The row queries hand read_rows a column and a value, then pass the resulting
// array to the caller under its record type. Power supplies take a longer path: supply_ids opens
// its own store handle, gathers the entity instances named in both kinds and numbers them. Both
// power-supply calls build on that list, so the number given to get_ps_from_db is the position in
// the list that get_all_ps_from_db returns, as long as the store has not changed in between.
constexpr int kFanSensorType = 0x04;
constexpr int kRedundancyReadingType = 0x0B;
constexpr int kPowerSupplyEntity = 10;

// The sensor type that selects the rows of a physical element type, or -1
// for a type the store knows no sensors of.
int sensor_type_of(int phy_elem_type) {
  return phy_elem_type == SMASH_PHY_ELEM_FAN ? kFanSensorType : -1;
}

template <typename R>
int rows_of_type(DBHandle h, const Kind<R>& k, int phy_elem_type, int* count, R** rows) noexcept {
  // Both pointers are checked first and then cleared, so the early return below leaves null and 0
  // rather than stale values.
  if (!count || !rows) return kFailed;
  *rows = nullptr;
  *count = 0;
  int type = sensor_type_of(phy_elem_type);
  // An element type without known sensors gives an empty success, but only on a handle of the
  // store that holds this kind. A null handle or one of another store still fails.
  if (type < 0) return h && h->store == k.table.store ? kOk : kFailed;
  void* p = nullptr;
  int rc = read_rows(h, k.table, {{"ipmi_sensor_type", type}}, false, &p, count);
  *rows = static_cast<R*>(p);
  return rc;
}

// The instances of the power-supply entity that the rows of a kind name.
template <typename R>
bool add_supply_instances(DBHandle h, const Kind<R>& k, std::set<int>* instances) {
  void* p = nullptr;
  int n = 0;
  if (read_rows(h, k.table, {{"entity_id", kPowerSupplyEntity}}, false, &p, &n) != kOk)
    return false;
  // The set sorts and drops duplicates, so a supply with several sensors, or with rows in both
  // kinds, counts once: instances 2, 1, 2 end as 1, 2.
  for (int i = 0; i < n; ++i) instances->insert(static_cast<R*>(p)[i].entity_instance);
  std::free(p);
  return true;
}

// The DeviceID texts of the power supplies, in entity-instance order.
bool supply_ids(std::vector<std::string>* ids) {
  DBHandle h = nullptr;
  if (db_init(&h) != kOk) return false;
  std::set<int> instances;
  // The second read is skipped when the first fails. The handle is closed either way, and callers
  // must discard the ids when the result is false, as the list may then be partial.
  bool ok = add_supply_instances(h, kinds::kCompactSdr, &instances) &&
            add_supply_instances(h, kinds::kFullSdr, &instances);
  db_close(h);
  int n = 0;
  // The last field is a running position from 1, not the instance: instances 1 and 3 give "10:1:1"
  // and "10:3:2".
  for (int instance : instances)
    ids->push_back(std::to_string(kPowerSupplyEntity) + ":" + std::to_string(instance) + ":" +
                   std::to_string(++n));
  return ok;
}

// Uses malloc because the result leaves through a C-style interface and is released with free; the
// extra byte carries the terminating zero. Null means that memory ran out.
char* copy_of(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace
}  // namespace smashstore

using smashstore::kFailed;
using smashstore::kOk;

int db_get_all_full_sdrs_by_phy_elem_type(DBHandle handle, int phy_elem_type, int* count,
                                          full_sdr** rows) noexcept {
  return smashstore::rows_of_type(handle, smashstore::kinds::kFullSdr, phy_elem_type, count, rows);
}

int db_get_all_compact_sdrs_by_phy_elem_type(DBHandle handle, int phy_elem_type, int* count,
                                             compact_sdr** rows) noexcept {
  return smashstore::rows_of_type(handle, smashstore::kinds::kCompactSdr, phy_elem_type, count,
                                  rows);
}

int db_get_all_redundancyset(DBHandle handle, int* count, compact_sdr** rows) noexcept {
  if (!rows) return kFailed;
  void* p = nullptr;
  // The compact kind alone is enough for the derived rows, since sensor_sdr_rows puts a sensor of
  // any reading type other than 1 there.
  int rc = smashstore::read_rows(handle, smashstore::kinds::kCompactSdr.table,
                                 {{"event_reading_type", smashstore::kRedundancyReadingType}},
                                 false, &p, count);
  *rows = static_cast<compact_sdr*>(p);
  return rc;
}

int get_all_ps_from_db(char*** list, int* count, int, int) noexcept {
  if (!list || !count) return kFailed;
  *list = nullptr;
  *count = 0;
  // The strings and the set may throw when memory runs out, and an exception leaving a noexcept
  // function ends the process, so it becomes kFailed here.
  try {
    std::vector<std::string> ids;
    if (!smashstore::supply_ids(&ids)) return kFailed;
    // No supplies is a success with a null list and a count of 0.
    if (ids.empty()) return kOk;
    auto** out = static_cast<char**>(std::calloc(ids.size(), sizeof(char*)));
    if (!out) return kFailed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out[i] = smashstore::copy_of(ids[i]);
      if (out[i]) continue;
      // The list is handed over whole or not at all: if the copy at index 2 fails, entries 0 and 1
      // and then the array are freed, while the caller's list stays null.
      for (std::size_t j = 0; j < i; ++j) std::free(out[j]);
      std::free(out);
      return kFailed;
    }
    *list = out;
    *count = static_cast<int>(ids.size());
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

int get_ps_from_db(char** device_id, int number) noexcept {
  if (!device_id) return kFailed;
  *device_id = nullptr;
  try {
    std::vector<std::string> ids;
    // Numbers start at 1, so with two supplies 2 picks ids[1], and 0 or 3 fails. Testing for less
    // than 1 also keeps the unsigned subtraction below from wrapping.
    if (!smashstore::supply_ids(&ids) || number < 1 ||
        static_cast<std::size_t>(number) > ids.size())
      return kFailed;
    *device_id = smashstore::copy_of(ids[static_cast<std::size_t>(number) - 1]);
    return *device_id ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}
