// CIM_Slot: the slots of the managed server, from the store's element rows
// of kind 64.  A slot's Number is its entity instance; FRU texts come from
// the board area.

#include "PhysicalAssetRecords.h"
#include "PhysicalElement.h"

namespace {

using R = SlotRecord;

// Both the listing and get below rest on this function. It ties the shared element enumeration to
// kind hw::kSlot and to PH_Fill_Slot, which turns each row into a record.
int enumerate_all(R **array, int *count, int keys_only) {
  return hw::enumerate_elements<R>(array, count, keys_only, hw::kSlot, "CIM_Slot", PH_Fill_Slot);
}

int get(R **out, CMPIString **keys) { return hw::get_element(out, keys, enumerate_all); }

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
    cw::uint16<&R::Number>("Number"),
    cw::custom<R, hw::publish_vendor_strings<R>>("VendorCompatibilityStrings"),
    cw::boolean<&R::CanBeFRUed>("CanBeFRUed"),
};

constexpr cw::ClassSpec<R> kSlot{
    .cim_class = "CIM_Slot",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = hw::clean_elements<R>},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(Slot, kSlot)

int PH_Fill_Slot(SlotRecord *r, const physicalasset_element *row, const char *sku) {
  if (!r || !row) return -1;
  // Only the low 16 bits fit the property, so an entity_instance of 65537 (0x10001) would give
  // Number 1.
  r->Number = static_cast<uint16_t>(row->entity_instance & 0xFFFF);
  r->ConnectorLayout = 0;
  hw::fill_common(*r, *row, sku, hw::board_area(*row), hw::package_of(*row));
  // The vendor text joins the class name and the entity's name; an entity_id outside 0 to 53 gives
  // "CIM_Slot:Other". This step runs last, so when it fails and -1 is returned, Number,
  // ConnectorLayout and the common fields have already been written.
  return hw::set_vendor_string(*r, std::string("CIM_Slot:") + hw::entity_name(row->entity_id)) ? 0
                                                                                               : -1;
}
