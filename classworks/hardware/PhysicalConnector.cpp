// CIM_PhysicalConnector: the connectors of the managed server, from the
// store's element rows of kind 8.  FRU texts come from the board area.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = PhysicalConnectorRecord;

// With keys_only the fill is not called and just Tag and CreationClassName are written; otherwise
// the first fill that returns -1 ends the run.
int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_elements<R>(array, count, keys_only, hw::kConnector, "CIM_PhysicalConnector",
                                   PH_Fill_PhysicalConnector);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Tag>("Tag"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Manufacturer>("Manufacturer"),
    cw::text<&R::Model>("Model"),
    cw::text<&R::SerialNumber>("SerialNumber"),
    cw::text<&R::PartNumber>("PartNumber"),
    cw::text<&R::SKU>("SKU"),
    cw::text<&R::Caption>("Caption"),
    cw::uint16<&R::ConnectorLayout>("ConnectorLayout"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
};

// Unlike the classes with a list, this one sets no release and no get override: the record has no
// owned texts to free or duplicate.
constexpr cw::ClassSpec<R> kPhysicalConnector{
    .cim_class = "CIM_PhysicalConnector",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(PhysicalConnector, kPhysicalConnector)

int PH_Fill_PhysicalConnector(PhysicalConnectorRecord *r, const physicalasset_element *row,
                              const char *sku) {
  if (!r || !row) return -1;
  // Fixed at 0 whatever the row holds.
  r->ConnectorLayout = 0;
  // Reads r->CanBeFRUed, so the caller must set it first. The board part number becomes both Model
  // and PartNumber.
  hw::fill_common(*r, *row, sku, hw::board_area(*row), hw::package_of(*row));
  return 0;
}
