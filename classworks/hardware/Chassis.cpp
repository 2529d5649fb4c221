// CIM_Chassis: the server's chassis and sub-chassis, from the store's
// element rows of kind 2.  The ChassisPackageType is 17 (main system
// chassis) for the system chassis entity and 19 (sub-chassis) otherwise, and
// names the element; FRU texts come from the board manufacturer and the
// chassis area; a chassis has no caption.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = ChassisRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_elements<R>(array, count, keys_only, hw::kChassis, "CIM_Chassis",
                                   PH_Fill_Chassis);
}

int get(R **out, CMPIString **keys) { return hw::get_element(out, keys, enumerate_all); }

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Tag>("Tag"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Manufacturer>("Manufacturer"),
    cw::text<&R::SKU>("SKU"),
    cw::text<&R::Model>("Model"),
    cw::text<&R::SerialNumber>("SerialNumber"),
    cw::text<&R::PartNumber>("PartNumber"),
    cw::text<&R::ChassisTypeDescription>("ChassisTypeDescription"),
    cw::text<&R::Caption>("Caption"),
    cw::uint16<&R::PackageType>("PackageType"),
    cw::uint16<&R::ChassisPackageType>("ChassisPackageType"),
    cw::custom<R, hw::publish_vendor_strings<R>>("VendorCompatibilityStrings"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
};

constexpr cw::ClassSpec<R> kChassis{
    .cim_class = "CIM_Chassis",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = hw::clean_elements<R>},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(Chassis, kChassis)

int PH_Fill_Chassis(ChassisRecord *r, const physicalasset_element *row, const char *sku) {
  if (!r || !row) return -1;
  constexpr int kSystemChassis = 23;
  hw::Package p = hw::package_of(*row);
  r->ChassisPackageType = row->entity_id == kSystemChassis ? 17 : 19;
  r->PackageType = static_cast<uint16_t>(p.type);
  cw::copy_text(r->ChassisTypeDescription, p.name);
  hw::FruArea chassis{row->board_manufacturer, row->chassis_part_number, row->chassis_serial};
  hw::fill_common(*r, *row, sku, chassis, p);
  std::snprintf(r->ElementName, sizeof r->ElementName, "%d(%d:%d)", r->ChassisPackageType,
                row->entity_id, row->entity_instance);
  r->Caption[0] = '\0';
  return hw::set_vendor_string(*r, "CIM_Chassis:" + std::to_string(kSystemChassis)) ? 0 : -1;
}
