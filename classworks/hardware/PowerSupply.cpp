// CIM_PowerSupply: the host's power supplies, one instance per DeviceID the
// store lists ("<entity>:<supply number>:<store number>"), scoped to the
// host.  EnabledState follows the chassis power (the supplies' main output
// is on exactly while the host is powered).  HealthState is always 0
// (Unknown).
//
// Departures from the common family:
// - OperationalStatus is the supply's own, from the sensors on its
//   power-supply entity (presence, failure, input, output readings)
//   through the device-health table: {6} for a supply that reports a
//   failure, {2} for a present and healthy one, {0} for one whose sensors
//   say nothing.  Taken from the chassis power state instead, it would
//   call every supply of a powered host "No Contact" (12) and every supply
//   of a host that is off "In Service" (11), whatever the supplies are.
// - The chassis is powered when bit 0 of its power state is set; the bits
//   above it hold the restore policy.
// - A DeviceID number must be a whole decimal number followed by ':' or the
//   end of the text.
// A supply whose chassis state cannot be read keeps its keys only.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "DeviceHealth.h"
#include "DeviceRecords.h"
#include "HostDevice.h"
#include "LiveReading.h"
#include "hookgate.h"

namespace {

using R = PowerSupplyRecord;

constexpr int kSupplyEntity = 10;

void set_keys(R &r, const char *host, const char *device_id) {
  hw::set_host_device_keys(r, host, "CIM_PowerSupply", device_id);
  cw::clear_list(r.OperationalStatus);
}

// The store's list of supplies, freed when it goes out of scope.
struct SupplyList {
  char **ids = nullptr;
  int count = 0;
  ~SupplyList() {
    for (int i = 0; ids && i < count; ++i) std::free(ids[i]);
    std::free(ids);
  }
};

int enumerate_supplies(R **array, int *count, int keys_only) {
  SupplyList list;
  if (get_all_ps_from_db(&list.ids, &list.count, keys_only, 0) != 0) return -1;
  if (list.count <= 0) return 0;
  if (!list.ids) return -1;
  char host[256] = {};
  if (PH_GetHostSystemName(host) != 0) return -1;
  R *records = static_cast<R *>(std::calloc(static_cast<std::size_t>(list.count), sizeof(R)));
  int rc = records ? 0 : -1;
  for (int i = 0; rc == 0 && i < list.count; ++i) {
    if (!list.ids[i]) {
      rc = -1;
      break;
    }
    set_keys(records[i], host, list.ids[i]);
    if (keys_only) continue;
    int32_t number = 0;
    if (ParseDeviceID(list.ids[i], nullptr, &number, nullptr) != 0)
      rc = -1;
    else
      PH_Fill_PowerSupply(&records[i], number);
  }
  R *first = rc == 0 ? cw::append_records(array, count, list.count) : nullptr;
  if (first) {
    std::memcpy(static_cast<void *>(first), records,
                static_cast<std::size_t>(list.count) * sizeof(R));
  }
  std::free(records);
  return first ? 0 : -1;
}

// The keyed read: the store's text of the key's third number, filled as
// supply number the key's second, must carry exactly the key values.
int get_supply(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  const char *want[4];
  for (int i = 0; i < 4; ++i) {
    want[i] = keys[i] ? keys[i]->ft->getCharPtr(keys[i], nullptr) : nullptr;
    if (!want[i]) return -1;
  }
  int32_t number = 0, store_number = 0;
  if (ParseDeviceID(want[0], nullptr, &number, &store_number) != 0) return -1;
  char *text = nullptr;
  if (get_ps_from_db(&text, store_number) != 0 || !text) {
    std::free(text);
    return -1;
  }
  char host[256] = {};
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  bool ok = r && PH_GetHostSystemName(host) == 0;
  if (ok) {
    set_keys(*r, host, text);
    PH_Fill_PowerSupply(r, number);
    ok = std::strcmp(r->DeviceID, want[0]) == 0 &&
         std::strcmp(r->SystemCreationClassName, want[1]) == 0 &&
         std::strcmp(r->CreationClassName, want[2]) == 0 &&
         std::strcmp(r->SystemName, want[3]) == 0;
  }
  std::free(text);
  if (!ok) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    cw::uint32<&R::TotalOutputPower>("TotalOutputPower"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Caption>("Caption"),
    cw::text<&R::Description>("Description"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
};

constexpr cw::ClassSpec<R> kPowerSupply{
    .cim_class = "CIM_PowerSupply",
    .keys = hw::host_device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_supplies},
    .overrides = {.get = get_supply},
    .instance_key_order = hw::kHostDeviceInstanceKeys,
};

// One number of a DeviceID at *p: decimal digits (with an optional sign)
// that fit an int32 and end at ':' or the end of the text.
bool next_number(const char **p, int32_t *out) {
  while (**p == ':') ++*p;
  if (**p == '\0') return false;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(*p, &end, 10);
  if (end == *p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX || (*end && *end != ':'))
    return false;
  *out = static_cast<int32_t>(v);
  *p = end;
  return true;
}

}  // namespace

CLASS_MODULE_WITHOUT_FILL(PowerSupply, kPowerSupply)

void PH_Fill_PowerSupply(PowerSupplyRecord *r, int number) {
  if (!r) return;
  ChassisStatus_T chassis{};
  {
    hw::Session session;
    if (!session.open() || CIM_GetChassisStatus(session.get(), 30, &chassis) != 0) return;
  }
  r->TotalOutputPower = 0;
  r->RequestedState = 12;
  r->EnabledState = (chassis.CurrentPowerState & 0x01) ? 2 : 3;
  std::snprintf(r->ElementName, sizeof r->ElementName, "%s %d", "PowerSupply", number);
  std::snprintf(r->Caption, sizeof r->Caption, "%s %d", "PowerSupply", number);
  std::snprintf(r->Description, sizeof r->Description, "%s %d", "Logical Device for Power Supply",
                number);
  r->HealthState = 0;
  // Of the sensors' health only the status is published: {0} (Unknown)
  // when no sensor of the supply says anything.
  int32_t health = 0, status = 0;
  hw::entity_health(kSupplyEntity, number, &health, &status);
  cw::clear_list(r->OperationalStatus);
  r->OperationalStatus[0] = status;
}

int ParseDeviceID(const char *text, int32_t *first, int32_t *second, int32_t *third) {
  if (!text) return -1;
  int32_t n[3];
  const char *p = text;
  for (int32_t &v : n)
    if (!next_number(&p, &v)) return -1;
  if (first) *first = n[0];
  if (second) *second = n[1];
  if (third) *third = n[2];
  return 0;
}
