// CIM_SoftwareInstallationServiceCapabilities: what the firmware update
// service accepts, one built-in instance: firmware (resource type 1,
// "Firmware") installed from a tftp URI (scheme 8) by InstallFromURI as an
// asynchronous action (5), advertising the install option Update (5),
// though the method takes Install (4) alone.  PH_Fill_... takes the record
// alone; the description text is the record's own and freed with it.

#include <cstring>
#include <utility>

#include "ClassModule.h"
#include "Firmware.h"

struct SoftwareInstallationServiceCapabilitiesRecord {
  char InstanceID[64];
  char ElementName[64];
  int32_t SupportedExtendedResourceTypes[16];
  int32_t SupportedInstallOptions[16];
  int32_t SupportedURISchemes[16];
  int32_t SupportedAsynchronousActions[16];
  char *OtherSupportedExtendedResourceTypeDescriptions[4];  // NULL-ended; owned
};

namespace {

using R = SoftwareInstallationServiceCapabilitiesRecord;

void set_keys(R &r, int) {
  cw::copy_text(r.InstanceID, "SoftwareInstallationServiceCapabilities1");
}

void fill(R *r, const void *) { PH_Fill_SoftwareInstallationServiceCapabilities(r); }

void release(R **array, int count) {
  if (!array || !*array) return;
  for (int i = 0; i < count; ++i)
    for (char *&text : (*array)[i].OtherSupportedExtendedResourceTypeDescriptions)
      std::free(std::exchange(text, nullptr));
  cw::free_records(array, count);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::SupportedExtendedResourceTypes>("SupportedExtendedResourceTypes"),
    cw::text_list<&R::OtherSupportedExtendedResourceTypeDescriptions>(
        "OtherSupportedExtendedResourceTypeDescriptions"),
    cw::uint16_list<&R::SupportedAsynchronousActions>("SupportedAsynchronousActions"),
    cw::uint16_list<&R::SupportedInstallOptions>("SupportedInstallOptions"),
    cw::uint16_list<&R::SupportedURISchemes>("SupportedURISchemes"),
};

constexpr cw::ClassSpec<R> kCapabilities{
    .cim_class = "CIM_SoftwareInstallationServiceCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_keys, fill>,
                .fill = fill,
                .release = release},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(SoftwareInstallationServiceCapabilities, kCapabilities)

void PH_Fill_SoftwareInstallationServiceCapabilities(R *r) {
  if (!r) return;
  cw::copy_text(r->ElementName, "SoftwareInstallationServiceCapabilities");
  cw::set_list(r->SupportedExtendedResourceTypes, "1");
  cw::set_list(r->SupportedAsynchronousActions, "5");
  cw::set_list(r->SupportedInstallOptions, "5");
  cw::set_list(r->SupportedURISchemes, "8");
  std::free(
      std::exchange(r->OtherSupportedExtendedResourceTypeDescriptions[0], strdup("Firmware")));
  r->OtherSupportedExtendedResourceTypeDescriptions[1] = nullptr;
}
