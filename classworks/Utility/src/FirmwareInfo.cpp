// The BMC firmware's identity from the IPMI Get Device ID answer, for
// callers outside the providers.  Each call opens its own session and
// closes it before returning, also when the command fails.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FirmwareInfo.h"
#include "IpmiSession.h"
#include "Utility.h"
#include "hookgate.h"

namespace {

// Reads the device ID answer over a session of its own; false on failure.
bool read_device_id(GetDevIDRes_T *answer) {
  IPMISession session;
  std::memset(&session, 0, sizeof session);
  if (CreateIPMISession(&session) != 0) {
    ProviderDebugPrint(0, "session creation failed\n");
    return false;
  }
  std::memset(answer, 0, sizeof *answer);
  int rc = CIM_IPMI_GetDeviceID(&session, answer, 30);
  CloseIPMISession(&session);
  return rc == 0;
}

}  // namespace

int CPL_GetFirmwareInformation(FirmwareInformationRecord *record) {
  if (!record) return 1;
  GetDevIDRes_T id;
  if (!read_device_id(&id)) return 1;
  const auto [major, minor] = cw::firmware_revision(id);
  std::snprintf(record->Identity, sizeof record->Identity, "IPMI:%d", id.DeviceID);
  std::snprintf(record->Revision, sizeof record->Revision, "%d", id.DeviceRevision);
  std::snprintf(record->Version, sizeof record->Version, "%d.%d.%d", major, minor,
                id.AuxFirmwareRevision[0]);
  record->MajorVersion = major;
  record->MinorVersion = minor;
  record->RevisionNumber = major;
  record->BuildNumber = 10;
  record->IsActive = 1;
  record->IsDefault = 0;
  record->Classification = 0;
  return 0;
}

int CPL_GetFirmwareList(FirmwareInfo *info) {
  if (!info) return 1;
  GetDevIDRes_T id;
  if (!read_device_id(&id)) return 1;
  char **list = static_cast<char **>(std::calloc(1, sizeof(char *)));
  char *text = static_cast<char *>(std::malloc(16));
  if (!list || !text) {
    std::free(list);
    std::free(text);
    return 1;
  }
  std::snprintf(text, 16, "IPMI:%d", id.DeviceID);
  list[0] = text;
  info->list = list;
  info->count = 1;
  return 0;
}

void CPL_free_FirmwareInfo(FirmwareInfo *info) {
  if (!info) return;
  for (int i = 0; info->list && i < info->count; ++i) std::free(info->list[i]);
  std::free(info->list);
  info->list = nullptr;
  info->count = 0;
}

int CPL_IsOperationSupported(void) { return 0; }
