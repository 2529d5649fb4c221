// CIM_RedundancySet: the host's redundant groups, one instance per
// redundancy sensor that the store lists: a cooling zone when the sensor
// sits on a fan entity (29), a power group otherwise.
//
// FailOver calls the redundancy-set hook: status 0, and the result closed
// when the hook answers 0, left open otherwise; no return value.
// Departure: while the base hook is the one in force (it moves nothing and
// answers 0), FailOver answers ReturnValue 1 (Not Supported) without
// calling it, as answering 0 would report a failover that never happened.
// A site library that replaces the hook (its gate entry CIM_ or the base
// ZOQ_ symbol, loaded ahead of them) is called as above.

#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "DeviceRecords.h"
#include "StoreRows.h"
#include "hookgate.h"

namespace {

using R = RedundancySetRecord;

constexpr const char *kCoolingZone = "Cooling Zone";
constexpr const char *kPowerGroup = "Power Group";
constexpr int kFanEntity = 29;
constexpr CMPIUint32 kNotSupported = 1;

int enumerate_sets(R **array, int *count, int keys_only) {
  hw::Store store;
  if (!store.open()) return -1;
  compact_sdr *rows = nullptr;
  int n = 0;
  if (db_get_all_redundancyset(store.get(), &n, &rows) != 0) {
    std::free(rows);
    return -1;
  }
  if (!rows || n <= 0) {
    std::free(rows);
    return 0;
  }
  R *first = cw::append_records(array, count, n);
  for (int i = 0; first && i < n; ++i) {
    const compact_sdr &row = rows[i];
    const char *set = row.entity_id == kFanEntity ? kCoolingZone : kPowerGroup;
    std::snprintf(first[i].InstanceID, sizeof first[i].InstanceID, "%s:%d:%d:%d", set,
                  row.sensor_number, row.entity_id, row.entity_instance);
    if (!keys_only) PH_Fill_RedundancySet(&first[i], set, row.entity_instance);
  }
  std::free(rows);
  if (!first) return -1;
  return 0;
}

constexpr const char *kKeyNames[] = {"InstanceID"};

// The start of the loaded object that holds the function in force.
template <class F>
const void *object_of(F *function) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void *>(function), &info) ? info.dli_fbase : nullptr;
}

// True when neither the gate entry nor the base hook it forwards to was
// replaced: each still lives in the library of its neighbours.
bool base_failover_in_force() {
  const void *gate = object_of(&CIM_FailOver_RedundancySet);
  const void *base = object_of(&ZOQ_FailOver_RedundancySet);
  return gate && gate == object_of(&Get_Function_Pointer) && base &&
         base == object_of(&ZOQ_GetSensorReading);
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *,
                  const CMPIResult *result, CMPIArgs *) {
  CMPIString *key = nullptr;
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, kKeyNames, &key, 1, &st) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, "ObjectPath is not valid");
  if (!method || strcasecmp(method, "FailOver") != 0)
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  if (base_failover_in_force()) {
    if (result) {
      CMPIValue v;
      v.uint32 = kNotSupported;
      result->ft->returnData(result, &v, CMPI_uint32);
      result->ft->returnDone(result);
    }
    return st;
  }
  if (PH_FailOver_RedundancySet() == 0 && result) result->ft->returnDone(result);
  return st;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::RedundancyStatus>("RedundancyStatus"),
    cw::uint16_list<&R::TypeOfSet>("TypeOfSet"),
    cw::uint32<&R::MinNumberNeeded>("MinNumberNeeded"),
};

constexpr cw::ClassSpec<R> kRedundancySet{
    .cim_class = "CIM_RedundancySet",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_sets},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(RedundancySet, kRedundancySet)

void PH_Fill_RedundancySet(RedundancySetRecord *r, const char *set_name, int entity_instance) {
  if (!r || !set_name) return;
  std::snprintf(r->ElementName, sizeof r->ElementName, "%s %d", set_name, entity_instance);
  cw::set_list(r->TypeOfSet, "3");
  r->RedundancyStatus = std::strcmp(set_name, kPowerGroup) == 0 ? 2 : 0;
  r->MinNumberNeeded = 0;
}

int PH_FailOver_RedundancySet(...) { return CIM_FailOver_RedundancySet(); }
