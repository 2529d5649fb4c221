// CIM_PhysicalPackage: the packages of the managed server (power supplies,
// fans, drive bays and other enclosures), from the store's element rows of
// kind 32.  FRU texts come from the product area.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = PhysicalPackageRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_elements<R>(array, count, keys_only, hw::kPackage, "CIM_PhysicalPackage",
                                   PH_Fill_PhysicalPackage);
}

// hw::get_element gives the result its own copy of the list text, since the enumerated array it
// searches is cleaned before it returns; a plain byte copy would point at freed memory.
int get(R **out, CMPIString **keys) { return hw::get_element(out, keys, enumerate_all); }

// Same order in which hw::get_element reads its keys: Tag at 0, class name at 1.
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
    cw::custom<R, hw::publish_vendor_strings<R>>("VendorCompatibilityStrings"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
};

constexpr cw::ClassSpec<R> kPhysicalPackage{
    .cim_class = "CIM_PhysicalPackage",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = hw::clean_elements<R>},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(PhysicalPackage, kPhysicalPackage)

int PH_Fill_PhysicalPackage(PhysicalPackageRecord *r, const physicalasset_element *row,
                            const char *sku) {
  if (!r || !row) return -1;
  hw::Package p = hw::package_of(*row);
  r->PackageType = static_cast<uint16_t>(p.type);
  // Only type 1 (Other) needs the name spelled out; for the rest the text is emptied.
  cw::copy_text(r->OtherPackageType, p.type == 1 ? p.name : "");
  // The initializers follow FruArea's member order; all three members are const char *, so a swap
  // would compile unnoticed.
  hw::FruArea product{row->product_manufacturer, row->product_part_number, row->product_serial};
  hw::fill_common(*r, *row, sku, product, p);
  // Slot 0 is overwritten without a free, so the record must arrive with no list text. The prefix
  // takes 20 characters, so a get, which copies at most 63, keeps 43 of the entity name. A failed
  // allocation returns -1, which stops the enumeration.
  return hw::set_vendor_string(
             *r, std::string("CIM_PhysicalPackage:") + hw::entity_name(row->entity_id))
             ? 0
             : -1;
}
