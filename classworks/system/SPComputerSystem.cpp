// CIM_SPComputerSystem: the BMC itself.  One instance, built on every
// request from the BMC's device record (type 1) and its live Get Device ID
// reply (no reply: the operation fails, names-only enumerations included).
//
// How it departs from the family:
// - Name and ElementName are the BMC's system name, "IPMI Controller
//   <identifier of the device record>", which every BMC-scoped class
//   carries as its SystemName.
// - OtherIdentifyingInfo has one entry, the manufacturer and product IDs of
//   the Get Device ID reply, each byte in decimal ("<m0><m1><m2>-<p0><p1>"),
//   described by the one IdentifyingDescriptions entry "Manufacturer
//   ID-Product ID".  The record owns the entry; its clean function frees it.
// - RequestedState is 11 while a reset asked for through RequestStateChange
//   is pending, else the device record's last requested state.  The reset
//   marker /conf/spcs_reqstatechange_reboot holds the kernel's boot id of
//   the BMC that wrote it: once the BMC has started again the marker is left
//   from a reset that completed, so it is removed and the record's requested
//   state 11 becomes 12 (Not Applicable); the BMC never reports a reset for
//   ever.
// - RequestStateChange runs under the job "SP_RequestStateChange" and
//   carries out only 11 (reset): the record stores 11, the marker is
//   written, and a second later the BMC reboots.  When the reboot command
//   fails the reset did not happen: the marker is removed and the record
//   gets its previous value back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClassModule.h"
#include "ComputerSystem.h"
#include "ScopedAccess.h"
#include "SystemHelpers.h"
#include "bmc/command.h"
#include "bmc/sleep.h"
#include "bmc/sysroot.h"

namespace {

using R = SPComputerSystemRecord;

constexpr const char *kResetMarker = "/conf/spcs_reqstatechange_reboot";
constexpr int kResetRequested = 11;
constexpr int kNotApplicable = 12;

// The kernel's id of this boot ("" when it cannot be read).
std::string boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// What the reset marker says, if there is one.
enum class Reset { kNone, kPending, kCompleted };

Reset reset_state() {
  std::ifstream in(bmc::rooted(kResetMarker));
  if (!in) return Reset::kNone;
  std::string written;
  std::getline(in, written);
  std::string now = boot_id();
  return now.empty() || written == now ? Reset::kPending : Reset::kCompleted;
}

// A marker left from before the BMC started again ends its reset.
void settle_completed_reset() {
  if (reset_state() != Reset::kCompleted) return;
  std::error_code ec;
  std::filesystem::remove(bmc::rooted(kResetMarker), ec);
  sys::store_requested_state(sys::kBmcDevice, kNotApplicable, nullptr, kResetRequested);
}

void release_bmcs(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) cw::free_texts((*array)[i].OtherIdentifyingInfo);
  cw::free_records(array, count);
}

int enumerate_bmc(R **array, int *count, int keys_only) {
  char id_text[LIBIPMI_DEVICE_ID_TEXT_SIZE];
  if (!sys::device_id_text(id_text)) return -1;
  char ids[64];
  std::snprintf(ids, sizeof ids, "%d%d%d-%d%d", GetValueAtIndexFromDeviceID(id_text, 7),
                GetValueAtIndexFromDeviceID(id_text, 8), GetValueAtIndexFromDeviceID(id_text, 9),
                GetValueAtIndexFromDeviceID(id_text, 10), GetValueAtIndexFromDeviceID(id_text, 11));
  settle_completed_reset();
  char name[256];
  if (PH_GetSPSystemName(name) != 0) return -1;
  cw::Store store;
  device *bmc = nullptr;
  int rc = -1;
  if (store.open() && db_get_device_bytype(store.get(), sys::kBmcDevice, &bmc) == 0 && bmc) {
    if (R *r = cw::append_records(array, count, 1)) {
      cw::copy_text(r->Name, name);
      cw::copy_text(r->CreationClassName, "CIM_SPComputerSystem");
      rc = keys_only ? 0 : PH_Fill_SPComputerSystem(r, bmc, ids);
    }
  }
  std::free(bmc);
  return rc;
}

bool reset_bmc(uint16_t state) {
  return state == kResetRequested && RequstStateChangeforSP(nullptr) == 0;
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  return sys::invoke_request_state_change(b, op, method, in, result, out, PH_SPRequestStateChange);
}

constexpr cw::ClassSpec<R> kSPComputerSystem{
    .cim_class = "CIM_SPComputerSystem",
    .keys = sys::kComputerSystemKeys<R>,
    .properties = sys::kComputerSystemProperties<R>,
    .records = {.enumerate_all = enumerate_bmc, .release = release_bmcs},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(SPComputerSystem, kSPComputerSystem)

int PH_Fill_SPComputerSystem(SPComputerSystemRecord *r, const device *d, const char *ids) {
  if (!r || !d) return -1;
  cw::free_texts(r->OtherIdentifyingInfo);
  r->OtherIdentifyingInfo[0] = strdup(ids ? ids : "");
  if (!r->OtherIdentifyingInfo[0]) return -1;
  cw::copy_text(r->IdentifyingDescriptions, "Manufacturer ID-Product ID");
  cw::copy_text(r->ElementName, r->Name);
  r->RequestedState = reset_state() == Reset::kPending
                          ? kResetRequested
                          : static_cast<uint16_t>(d->requested_state & 0xFFFF);
  cw::set_list(r->Dedicated, "28");
  cw::clear_list(r->OperationalStatus);
  return GetLiveState(r);
}

int GetLiveState(SPComputerSystemRecord *r) {
  if (!r || r->Dedicated[0] == 0) return 0;
  r->EnabledState = 2;
  cw::set_list(r->OperationalStatus, "11");
  r->HealthState = 5;
  return 0;
}

int RequstStateChangeforSP(const char *) {
  int previous = 0;
  if (sys::store_requested_state(sys::kBmcDevice, kResetRequested, &previous) != 0) return -1;
  std::ofstream(bmc::rooted(kResetMarker)) << boot_id() << '\n';
  bmc_sleep(1);
  if (bmc_system("reboot") == 0) return 0;
  std::error_code ec;
  std::filesystem::remove(bmc::rooted(kResetMarker), ec);
  sys::store_requested_state(sys::kBmcDevice, previous);
  return -1;
}

int PH_SPRequestStateChange(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *op,
                            const CMPIArgs *in, CMPIArgs *out, CMPIString **, CMPIStatus *status) {
  return sys::request_state_change(b, result, op, in, out, status, "SP_RequestStateChange",
                                   reset_bmc);
}
