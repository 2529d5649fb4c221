// CIM_SoftwareInstallationService: the BMC's firmware update service, one
// built-in instance ("SoftwareInstallationService1") scoped to the BMC,
// publishing its keys only, and its method InstallFromURI.
//
// How it departs from the family:
// - The keys are checked in the order SystemCreationClassName, SystemName,
//   CreationClassName, Name; a path that fails the check is answered {1,
//   "Object path is not valid"} by the method, and another method name
//   {7 (not supported), "Method not found"}.
// - InstallFromURI checks, in this order and before any job exists:
//   InstallOptions, an array of uint16 (else {4, "InstallOptions Parameter
//   is Invalid"}) holding only Install (4), or empty (anything else, Update
//   (5) too, though the capabilities advertise it, is answered at once,
//   whatever the other arguments: ReturnValue 2 and no job);
//   InstallOptionsValues, absent or an array (a single value: {4,
//   "InstallOptionsValues Parameter is Invalid"}); URI, a string (else {4,
//   "URI Parameter is Invalid"}); and that no other update is running
//   (else {1, "A firmware update is already in progress"}).  The update
//   then starts under the job "InstallFromURI" (FirmwareUpdate.cpp): the
//   method answers ReturnValue 0 once the flasher program runs, the job
//   still Running; the job ends Completed only when a verified image was
//   flashed, and in Exception with its error otherwise.  An update that
//   fails before the flasher runs (a refused URI, a flash area that cannot
//   be prepared, a lock file that is not a regular file of the object
//   manager's user) ends its job in Exception at once: ReturnValue 2.

#include <strings.h>

#include <cstdlib>

#include "ClassModule.h"
#include "Firmware.h"
#include "JobService.h"

namespace {

struct SoftwareInstallationServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
};
using R = SoftwareInstallationServiceRecord;

int enumerate_service(R **array, int *count, int) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->CreationClassName, "CIM_SoftwareInstallationService");
  cw::copy_text(r->SystemName, system_name);
  cw::copy_text(r->Name, "SoftwareInstallationService1");
  return 0;
}

constexpr cw::Key<R> kKeys[] = {
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::Name>("Name"),
};

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  const char *names[std::size(kKeys)];
  for (std::size_t i = 0; i < std::size(kKeys); ++i) names[i] = kKeys[i].name;
  CMPIString *keys[std::size(kKeys)] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, keys, static_cast<int>(std::size(kKeys)), &st) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, "Object path is not valid");
  if (!method || strcasecmp(method, "InstallFromURI") != 0)
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Method not found");
  PH_InstallFromURI(b, result, op, in, out, &st);
  return st;
}

constexpr cw::ClassSpec<R> kSoftwareInstallationService{
    .cim_class = "CIM_SoftwareInstallationService",
    .keys = kKeys,
    .properties = {},
    .records = {.enumerate_all = enumerate_service},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(SoftwareInstallationService, kSoftwareInstallationService)
