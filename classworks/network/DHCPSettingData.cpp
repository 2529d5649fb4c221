// CIM_DHCPSettingData: two fixed setting descriptions, the first for DHCP
// (IPv4), the second for DHCPv6.

#include <cstdio>

#include "Network.h"

namespace {

struct DHCPSettingDataRecord {
  char InstanceID[256];
  uint16_t AddressOrigin;
  char ElementName[256];
};
using R = DHCPSettingDataRecord;

// What ordinal n (1 or 2) describes.
struct Setting {
  uint16_t address_origin;
  const char *element_name;
};
constexpr Setting kSettings[] = {{4, "DHCP Settings"}, {7, "DHCP v6 Settings"}};

void fill_setting(R *r, const void *source) {
  const auto &s = *static_cast<const Setting *>(source);
  r->AddressOrigin = s.address_origin;
  cw::copy_text(r->ElementName, s.element_name);
}

// Two records, numbered on from the records already in the array.
int enumerate_settings(R **array, int *count, int keys_only) {
  int first = *count < 0 ? 0 : *count;
  for (int i = 0; i < 2; ++i) {
    R *r = cw::append_records(array, count);
    if (!r) return -1;
    std::snprintf(r->InstanceID, sizeof r->InstanceID, "%s%d", "DHCPSettingData", first + i + 1);
    if (!keys_only) fill_setting(r, &kSettings[i]);
  }
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kDHCPSettingData{
    .cim_class = "CIM_DHCPSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_settings, .fill = fill_setting},
};

}  // namespace

CLASS_MODULE(DHCPSettingData, kDHCPSettingData)
