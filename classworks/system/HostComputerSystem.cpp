// CIM_HostComputerSystem: the managed server whose chassis power the BMC
// switches.  One instance, built on every request from the host's device
// record (type 2) and the first FRU record of the store, while the BMC
// answers Get Device ID (no answer: the operation fails; no FRU record: no
// instance).
//
// How it departs from the family:
// - Name is the host's system name, "Unknown.IPMI BMC DeviceID.<identifier
//   of the device record>", the very text every host-scoped class carries as
//   its SystemName, so that a client following SystemName finds the host.
//   (Taking it from the live Device ID instead would name the host
//   differently from its scoped classes whenever the record's identifier is
//   not the decimal Device ID.)  ElementName is the same text.
// - IdentifyingDescriptions and OtherIdentifyingInfo stand index by index:
//   "CIM:GUID" "CIM:<identifier>", "CIM:Model:SerialNumber"
//   "CIM:<model>:<serial number>", "CIM:Tag" "CIM:<tag>:<tag>".  Each entry
//   is built whole, so a comma inside a FRU text stays inside its entry.
// - RequestStateChange runs under the job "Host_RequestStateChange": 2
//   powers the host up, 3 soft-offs it, 11 power-cycles it; any other value
//   fails the job without touching the host.  Any answer of the power hook
//   but 0 fails the job (a command the chassis refused or did not answer
//   must not be reported as done) and stores 0 as the last requested state;
//   success stores the requested value.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClassModule.h"
#include "ComputerSystem.h"
#include "ScopedAccess.h"
#include "SystemHelpers.h"
#include "hookgate.h"

const char *g_HostComputerSystemKeyList[2] = {"Name", "CreationClassName"};

namespace {

using R = HostComputerSystemRecord;

void release_hosts(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) {
    cw::free_texts((*array)[i].OtherIdentifyingInfo);
    cw::free_texts((*array)[i].IdentifyingDescriptions);
  }
  cw::free_records(array, count);
}

int enumerate_host(R **array, int *count, int keys_only) {
  char id_text[LIBIPMI_DEVICE_ID_TEXT_SIZE];
  char name[256];
  if (!sys::device_id_text(id_text) || PH_GetHostSystemName(name) != 0) return -1;
  cw::Store store;
  device *host = nullptr;
  fru_info *fru = nullptr;
  int frus = 0;
  int rc = store.open() && db_get_device_bytype(store.get(), sys::kHostDevice, &host) == 0 &&
                   db_get_all_fru_info(store.get(), &frus, &fru) == 0
               ? 0
               : -1;
  if (rc == 0 && host && fru && frus > 0) {
    R *r = cw::append_records(array, count, 1);
    if (r) {
      cw::copy_text(r->Name, name);
      cw::copy_text(r->CreationClassName, "CIM_HostComputerSystem");
      if (!keys_only) rc = PH_Fill_HostComputerSystem(host, r, &fru[0]);
    } else {
      rc = -1;
    }
  }
  std::free(host);
  std::free(fru);
  return rc;
}

bool power_host(uint16_t state) {
  if (state != 2 && state != 3 && state != 11) return false;
  if (SetHostPowerState(nullptr, state) != 0) {
    RequestStateChangeforHost(nullptr, 0);
    return false;
  }
  RequestStateChangeforHost(nullptr, state);
  return true;
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  return sys::invoke_request_state_change(b, op, method, in, result, out,
                                          PH_HostRequestStateChange);
}

constexpr cw::ClassSpec<R> kHostComputerSystem{
    .cim_class = "CIM_HostComputerSystem",
    .keys = sys::kComputerSystemKeys<R>,
    .properties = sys::kComputerSystemProperties<R>,
    .records = {.enumerate_all = enumerate_host, .release = release_hosts},
    .overrides = {.invoke = invoke},
};

// A text of its own allocation, or nullptr when memory runs out.
char *formatted_text(const char *format, const char *a, const char *b = "") {
  char *text = nullptr;
  return asprintf(&text, format, a, b) < 0 ? nullptr : text;
}

}  // namespace

CLASS_MODULE_WITHOUT_FILL(HostComputerSystem, kHostComputerSystem)

int PH_Fill_HostComputerSystem(const device *d, HostComputerSystemRecord *r, const fru_info *fru) {
  if (!d || !r) return -1;
  cw::free_texts(r->IdentifyingDescriptions);
  cw::free_texts(r->OtherIdentifyingInfo);
  char tag[32];
  std::snprintf(tag, sizeof tag, "%d:%d", d->tag_first, d->tag_second);
  const char *descriptions[] = {"CIM:GUID", "CIM:Model:SerialNumber", "CIM:Tag"};
  char *info[] = {formatted_text("CIM:%s", d->identifier),
                  formatted_text("CIM:%s:%s", fru ? fru->model : "", fru ? fru->serial_number : ""),
                  formatted_text("CIM:%s", tag)};
  bool complete = true;
  for (int i = 0; i < 3; ++i) {
    r->OtherIdentifyingInfo[i] = info[i];
    r->IdentifyingDescriptions[i] = strdup(descriptions[i]);
    complete = complete && info[i] && r->IdentifyingDescriptions[i];
  }
  if (!complete) {  // the record holds only whole lists
    cw::free_texts(r->IdentifyingDescriptions);
    cw::free_texts(r->OtherIdentifyingInfo);
    return -1;
  }
  char element_name[sizeof d->identifier + 32];  // cut to the record's room
  std::snprintf(element_name, sizeof element_name, "Unknown.IPMI BMC DeviceID.%s", d->identifier);
  cw::copy_text(r->ElementName, element_name);
  r->RequestedState = static_cast<uint16_t>(d->requested_state & 0xFFFF);
  cw::set_list(r->Dedicated, "0");
  cw::set_list(r->OperationalStatus, "2");
  r->EnabledState = 2;
  r->HealthState = 5;
  return 0;
}

int SetHostPowerState(const char *, int state) {
  int (*hook)(IPMISession *, int) = state == 2    ? CIM_PowerUp
                                    : state == 3  ? CIM_SoftOff
                                    : state == 11 ? CIM_PowerCycle
                                                  : nullptr;
  cw::Session session;
  if (!session.open()) return -1;
  return hook ? hook(session.get(), 30) : 7;
}

int RequestStateChangeforHost(const char *, int state) {
  return sys::store_requested_state(sys::kHostDevice, state);
}

int PH_HostRequestStateChange(const CMPIBroker *b, const CMPIResult *result,
                              const CMPIObjectPath *op, const CMPIArgs *in, CMPIArgs *out,
                              CMPIString **, CMPIStatus *status) {
  return sys::request_state_change(b, result, op, in, out, status, "Host_RequestStateChange",
                                   power_host);
}
