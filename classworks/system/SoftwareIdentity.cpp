// CIM_SoftwareIdentity: the BMC's firmware images, one identity per image
// ("IPMI:<device id>:<image>"): two on a dual-image BMC, one otherwise.
// Built over one IPMI session from Get Device ID and, on a dual-image BMC,
// each image's firmware information (its version).
//
// How it departs from the family:
// - A Get Device ID that fails fails the enumeration (an identity built
//   from an empty answer would name device 0), as does the firmware
//   information of either image.
// - VersionString is the image's version on a dual-image BMC, else
//   "MAJOR.MINOR.AUX" from Get Device ID, its minor revision read as the
//   two BCD digits it is; the four version numbers are published only
//   without a VersionString (RevisionNumber repeats the major revision).
// - PH_Fill_SoftwareIdentity takes the Get Device ID response, the image's
//   information text and whether the BMC lacks a dual image.
// - A get enumerates and matches the InstanceID exactly (the family's).

#include <cstdio>

#include "ClassModule.h"
#include "Firmware.h"
#include "FirmwareInfo.h"
#include "ScopedAccess.h"
#include "hookgate.h"

namespace {

using R = SoftwareIdentityRecord;

constexpr int kTimeout = 30;

int enumerate_images(R **array, int *count, int keys_only) {
  cw::Session session;
  if (!session.open()) return -1;
  const bool dual = CIM_IsDualImageSupport(session.get(), kTimeout) == 0;
  GetDevIDRes_T id{};
  if (CIM_IPMI_GetDeviceID(session.get(), &id, kTimeout) != 0 || id.CompletionCode != 0) return -1;
  const int images = dual ? 2 : 1;
  R *first = cw::append_records(array, count, images);
  if (!first) return -1;
  for (int n = 1; n <= images; ++n) {
    R &r = first[n - 1];
    std::snprintf(r.InstanceID, sizeof r.InstanceID, "IPMI:%d:%d", id.DeviceID, n);
    cw::clear_list(r.Classifications);
    if (keys_only) continue;
    FWImageInfo info{};
    if (dual && CIM_GetIMGFWInfo(&info, n) != 0) return -1;
    PH_Fill_SoftwareIdentity(&r, &id, dual ? info.Version : nullptr, !dual);
  }
  return 0;
}

bool publish_numbers(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  if (r.VersionString[0] != '\0') return true;
  uint16_t value = 0;
  if (std::strcmp(name, "MajorVersion") == 0) value = r.MajorVersion;
  if (std::strcmp(name, "MinorVersion") == 0) value = r.MinorVersion;
  if (std::strcmp(name, "RevisionNumber") == 0) value = r.RevisionNumber;
  if (std::strcmp(name, "BuildNumber") == 0) value = r.BuildNumber;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(value), CMPI_uint16);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::VersionString>("VersionString"),
    cw::custom<R, publish_numbers>("MajorVersion"),
    cw::custom<R, publish_numbers>("MinorVersion"),
    cw::custom<R, publish_numbers>("RevisionNumber"),
    cw::custom<R, publish_numbers>("BuildNumber"),
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::IsEntity>("IsEntity"),
    cw::uint16_list<&R::Classifications>("Classifications"),
};

constexpr cw::ClassSpec<R> kSoftwareIdentity{
    .cim_class = "CIM_SoftwareIdentity",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_images},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(SoftwareIdentity, kSoftwareIdentity)

void PH_Fill_SoftwareIdentity(SoftwareIdentityRecord *r, const GetDevIDRes_T *id,
                              const char *image_info, int no_dual_image) {
  if (!r || !id) return;
  const auto [major, minor] = cw::firmware_revision(*id);
  const uint32_t aux = static_cast<uint32_t>(id->AuxFirmwareRevision[0]) |
                       static_cast<uint32_t>(id->AuxFirmwareRevision[1]) << 8 |
                       static_cast<uint32_t>(id->AuxFirmwareRevision[2]) << 16 |
                       static_cast<uint32_t>(id->AuxFirmwareRevision[3]) << 24;
  std::snprintf(r->ElementName, sizeof r->ElementName, "IPMI:%d", id->DeviceID);
  if (no_dual_image)
    std::snprintf(r->VersionString, sizeof r->VersionString, "%d.%d.%u", major, minor, aux);
  else
    cw::copy_text(r->VersionString, image_info);
  r->MajorVersion = static_cast<uint16_t>(major);
  r->MinorVersion = static_cast<uint16_t>(minor);
  r->RevisionNumber = static_cast<uint16_t>(major);
  r->BuildNumber = id->DeviceRevision;
  r->IsEntity = 1;
  cw::set_list(r->Classifications, "13");
}
