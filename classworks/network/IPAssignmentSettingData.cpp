// CIM_IPAssignmentSettingData: the BMC's IP assignment settings, one per
// row of the store's ip_assignment_settingdata (the DHCP setting and the
// static one, which name the configuration that the IP configuration
// service applies).  A get reads the one row of its InstanceID.

#include <cstdlib>
#include <cstring>

#include "Network.h"

namespace {

struct IPAssignmentSettingDataRecord {
  char InstanceID[64];
  uint16_t AddressOrigin;
  char ElementName[256];
};
using R = IPAssignmentSettingDataRecord;
using Row = ip_assignment_settingdata;

void fill_setting(R *r, const void *source) {
  const auto &row = *static_cast<const Row *>(source);
  r->AddressOrigin = static_cast<uint16_t>(row.address_origin);
  cw::copy_text(r->ElementName, row.element_name);
}

void copy_row(R &r, const Row &row, int keys_only) {
  cw::copy_text(r.InstanceID, row.instance_id);
  if (!keys_only) fill_setting(&r, &row);
}

int enumerate_settings(R **array, int *count, int keys_only) {
  return net::append_store_rows<R, Row>(
      array, count, db_get_all_ip_assignment_settingdata,
      [&](R &r, const Row &row, int) { copy_row(r, row, keys_only); });
}

// The row of the InstanceID, taken only when its copied key is that one.
int get_setting(R **out, CMPIString **keys) {
  const char *id = keys && keys[0] ? CMGetCharPtr(keys[0]) : nullptr;
  if (!out || !id) return -1;
  cw::Store store;
  Row *row = nullptr;
  int result = -1;
  if (store.open() && db_get_ip_assignment_setting_data(store.get(), id, &row) == 0 && row) {
    auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
    if (r) {
      copy_row(*r, *row, 0);
      if (std::strcmp(r->InstanceID, id) == 0) {
        *out = r;
        result = 0;
      } else {
        std::free(r);
      }
    }
  }
  std::free(row);
  return result;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kIPAssignmentSettingData{
    .cim_class = "CIM_IPAssignmentSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_settings, .fill = fill_setting},
    .overrides = {.get = get_setting},
};

}  // namespace

CLASS_MODULE(IPAssignmentSettingData, kIPAssignmentSettingData)
