// CIM_PhysicalAssetCapabilities: what the FRU data of the managed server
// offers, one instance per capabilities row of the store.  The enumeration
// copies the row fields itself (there is no fill); a record that cannot be
// allocated leaves the array as it was, and the enumeration then shows no
// instance.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = PhysicalAssetCapabilitiesRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  if (!array || !count) return -1;
  hw::Store store;
  if (!store.open()) return -1;
  phy_asset_capabilities *rows = nullptr;
  int n = 0;
  int rc = db_get_all_phy_asset_capabilities(store.get(), &n, &rows);
  if (rc != 0) {
    std::free(rows);
    return -1;
  }
  if (rows && n > 0) {
    if (R *first = cw::append_records(array, count, n)) {
      for (int i = 0; i < n; ++i) {
        cw::copy_text(first[i].InstanceID, hw::text_of(rows[i].instance_id).c_str());
        if (keys_only) continue;
        cw::copy_text(first[i].ElementName, hw::text_of(rows[i].element_name).c_str());
        first[i].FRUInfoSupported = static_cast<uint8_t>(rows[i].fru_info_supported & 0xFF);
      }
    }
  }
  std::free(rows);
  return rc;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::FRUInfoSupported>("FRUInfoSupported"),
};

constexpr cw::ClassSpec<R> kPhysicalAssetCapabilities{
    .cim_class = "CIM_PhysicalAssetCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(PhysicalAssetCapabilities, kPhysicalAssetCapabilities)
