// physicalasset_element and phy_asset_capabilities: the server's
// field-replaceable hardware, read one kind at a time, and the capabilities
// of its FRU data.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using E = physicalasset_element;
// The checks cover the size and most of the offsets, but not those of kind, name,
// product_part_number and board_part_number. The size check still catches a change that makes the
// whole record longer or shorter.
static_assert(sizeof(E) == 2856);
static_assert(offsetof(E, entity_id) == 16 && offsetof(E, entity_instance) == 20);
static_assert(offsetof(E, chassis_serial) == 284 && offsetof(E, chassis_part_number) == 540);
static_assert(offsetof(E, product_serial) == 1052 && offsetof(E, product_manufacturer) == 1564);
static_assert(offsetof(E, board_serial) == 1820 && offsetof(E, board_manufacturer) == 2332);
static_assert(offsetof(E, caption) == 2592 && offsetof(E, has_fru) == 2848);
static_assert(offsetof(E, number) == 2852);

// A member left out of this table has no column, so a new member of the record needs an entry here
// as well as new numbers in the checks above.
constexpr Field kElementFields[] = {
    field<decltype(E::kind)>("kind", offsetof(E, kind)),
    field<decltype(E::entity_id)>("entity_id", offsetof(E, entity_id)),
    field<decltype(E::entity_instance)>("entity_instance", offsetof(E, entity_instance)),
    field<decltype(E::name)>("name", offsetof(E, name)),
    field<decltype(E::chassis_serial)>("chassis_serial", offsetof(E, chassis_serial)),
    field<decltype(E::chassis_part_number)>("chassis_part_number",
                                            offsetof(E, chassis_part_number)),
    field<decltype(E::product_serial)>("product_serial", offsetof(E, product_serial)),
    field<decltype(E::product_part_number)>("product_part_number",
                                            offsetof(E, product_part_number)),
    field<decltype(E::product_manufacturer)>("product_manufacturer",
                                             offsetof(E, product_manufacturer)),
    field<decltype(E::board_serial)>("board_serial", offsetof(E, board_serial)),
    field<decltype(E::board_part_number)>("board_part_number", offsetof(E, board_part_number)),
    field<decltype(E::board_manufacturer)>("board_manufacturer", offsetof(E, board_manufacturer)),
    field<decltype(E::caption)>("caption", offsetof(E, caption)),
    field<decltype(E::has_fru)>("has_fru", offsetof(E, has_fru)),
    field<decltype(E::number)>("number", offsetof(E, number)),
};

using C = phy_asset_capabilities;
// Two 256-byte texts come first and a 4-byte member closes the record: 256 + 256 + 4 = 516.
static_assert(sizeof(C) == 516 && offsetof(C, element_name) == 256);
static_assert(offsetof(C, fru_info_supported) == 512);

constexpr Field kCapabilitiesFields[] = {
    field<decltype(C::instance_id)>("instance_id", offsetof(C, instance_id)),
    field<decltype(C::element_name)>("element_name", offsetof(C, element_name)),
    field<decltype(C::fru_info_supported)>("fru_info_supported", offsetof(C, fru_info_supported)),
};

}  // namespace

// No key column is given: rows are selected by kind, and several rows may share one kind.
constexpr Kind<physicalasset_element> kPhysicalAssetElement =
    kind<physicalasset_element>("physicalasset_element", Store::kMain, kElementFields);
// Unlike the elements, each capabilities row has an identifier of its own, so instance_id is named
// as the key, although the only reader here fetches the whole table.
constexpr Kind<phy_asset_capabilities> kPhyAssetCapabilities = kind<phy_asset_capabilities>(
    "phy_asset_capabilities", Store::kMain, kCapabilitiesFields, "instance_id");

}  // namespace smashstore::kinds

// Returns just the rows whose kind column equals the argument. The condition is why this calls
// read_rows directly: get_all, as used for the capabilities below, takes none.
int db_get_all_physicalasset_element(DBHandle handle, int* count, physicalasset_element** rows,
                                     int kind) noexcept {
  // rows is written after the read whatever its result, so a null pointer has to be turned away
  // first.
  if (!rows) return smashstore::kFailed;
  // read_rows knows no record type and stores its result through a void**. A local void* receives
  // it and is cast afterwards, because a physicalasset_element** may not be passed as a void**.
  // Starting from null means the caller gets null if the read leaves p alone.
  void* p = nullptr;
  int rc = smashstore::read_rows(handle, smashstore::kinds::kPhysicalAssetElement.table,
                                 {{"kind", kind}}, false, &p, count);
  *rows = static_cast<physicalasset_element*>(p);
  // The result code is passed on unchanged, and callers should look at it before they use rows or
  // count.
  return rc;
}

int db_get_all_phy_asset_capabilities(DBHandle handle, int* count,
                                      phy_asset_capabilities** rows) noexcept {
  return smashstore::get_all(handle, smashstore::kinds::kPhyAssetCapabilities, count, rows);
}
