// CIM_Card: the boards and add-in cards of the managed server, from the
// store's element rows of kind 1.  A system board (entity 7) is the hosting
// board; a card whose package is "Other" is named after its package name
// and instance ("System Board 1").  FRU texts come from the board area.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = CardRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_elements<R>(array, count, keys_only, hw::kCard, "CIM_Card", PH_Fill_Card);
}

int get(R **out, CMPIString **keys) { return hw::get_element(out, keys, enumerate_all); }

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Tag>("Tag"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::OtherPackageType>("OtherPackageType"),
    cw::text<&R::Manufacturer>("Manufacturer"),
    cw::text<&R::Model>("Model"),
    cw::text<&R::SerialNumber>("SerialNumber"),
    cw::text<&R::PartNumber>("PartNumber"),
    cw::text<&R::SKU>("SKU"),
    cw::text<&R::Caption>("Caption"),
    cw::uint16<&R::PackageType>("PackageType"),
    cw::boolean<&R::HostingBoard>("HostingBoard"),
    cw::custom<R, hw::publish_vendor_strings<R>>("VendorCompatibilityStrings"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
};

constexpr cw::ClassSpec<R> kCard{
    .cim_class = "CIM_Card",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = hw::clean_elements<R>},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(Card, kCard)

int PH_Fill_Card(CardRecord *r, const physicalasset_element *row, const char *sku) {
  if (!r || !row) return -1;
  hw::Package p = hw::package_of(*row);
  r->PackageType = static_cast<uint16_t>(p.type);
  cw::copy_text(r->OtherPackageType, p.type == 1 ? p.name : "");
  r->HostingBoard = row->entity_id == 7 ? 1 : 0;
  hw::fill_common(*r, *row, sku, hw::board_area(*row), p);
  if (p.type == 1)
    std::snprintf(r->ElementName, sizeof r->ElementName, "%s %d", p.name, row->entity_instance);
  return hw::set_vendor_string(*r, std::string("CIM_Card:") + hw::entity_name(row->entity_id)) ? 0
                                                                                               : -1;
}
