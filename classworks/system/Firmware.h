// The BMC firmware classes' exported functions: the identity fill, the
// installation service's method body and the update it runs.

#ifndef SYSTEM_FIRMWARE_H
#define SYSTEM_FIRMWARE_H

#include <cmpift.h>
#include <stdint.h>

#include "bmc/export.h"
#include "libbmccmd/chassis.h"

struct SoftwareIdentityRecord {
  char InstanceID[64];
  uint8_t IsEntity;
  char VersionString[64];
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint16_t RevisionNumber;
  uint16_t BuildNumber;
  char ElementName[64];
  int32_t Classifications[16];  // -1-ended
};

struct SoftwareInstallationServiceCapabilitiesRecord;

BMC_BEGIN_C

// Fills an identity from the Get Device ID response and, for an image of a
// dual-image BMC, the image's firmware information text (its version).
// With no_dual_image set the version is the one Get Device ID reports.
BMC_EXPORT void PH_Fill_SoftwareIdentity(SoftwareIdentityRecord *record,
                                         const GetDevIDRes_T *response, const char *image_info,
                                         int no_dual_image);

BMC_EXPORT void PH_Fill_SoftwareInstallationServiceCapabilities(
    SoftwareInstallationServiceCapabilitiesRecord *record);

// The body of InstallFromURI: checks the arguments, then starts the
// update under the job "InstallFromURI" and answers once the flasher runs,
// the job still Running; the job ends Completed only when the image was
// downloaded, verified and flashed.  0, or -1 with *status set.
BMC_EXPORT int PH_InstallFromURI(const CMPIBroker *broker, const CMPIResult *result,
                                 const CMPIObjectPath *path, const CMPIArgs *in, CMPIArgs *out,
                                 CMPIStatus *status);

// Starts a BMC firmware update from a "tftp://host[:port]/file" URI:
// prepares the flash area and starts the flasher program (download,
// verification, flash, restart on the new firmware), which goes on alone;
// *started becomes 1 once it runs.  0 when it runs, and 0 with *started
// left 0 for a URI without a server or file name; -1 when the URI is
// refused, another update runs, or a step before the flasher fails.
BMC_EXPORT int PH_DownloadFirmwareImage(const char *uri, int *started);

// Starts the flasher program for file on the TFTP server (at the TFTP
// port), which goes on alone and is reaped when it ends.  0 when it runs;
// -1 when it cannot be started or another update runs.
BMC_EXPORT int PH_CimFlasher(const char *server, const char *file);

BMC_END_C

#endif  // SYSTEM_FIRMWARE_H
