// fru_info: the product area of each FRU device of the managed server.  The
// rows are derived from the simulated BMC's FRU description (the "fru" list
// of its fixture), so that the store and the BMC's FRU inventory agree.

#include <cstddef>
#include <fstream>
#include <stdexcept>

#include "all_kinds.h"
#include "fru_info_rows.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = fru_info;
// Turns a JSON description of FRU devices into fru_info rows and, separately, reads the rows that
// the main store holds. fru_info_rows only builds and returns JSON, while db_get_all_fru_info
// reads the table and not the file. The two meet in the column names, so those written into each
// row must match kFields.
static_assert(sizeof(R) == 1308);
static_assert(offsetof(R, product_name) == 28);
static_assert(offsetof(R, serial_number) == 284 && offsetof(R, model) == 540);
static_assert(offsetof(R, manufacturer) == 796 && offsetof(R, asset_tag) == 1052);

constexpr Field kFields[] = {
    field<decltype(R::fru_id)>("fru_id", offsetof(R, fru_id)),
    field<decltype(R::product_name)>("product_name", offsetof(R, product_name)),
    field<decltype(R::serial_number)>("serial_number", offsetof(R, serial_number)),
    field<decltype(R::model)>("model", offsetof(R, model)),
    field<decltype(R::manufacturer)>("manufacturer", offsetof(R, manufacturer)),
    field<decltype(R::asset_tag)>("asset_tag", offsetof(R, asset_tag)),
};

}  // namespace

constexpr Kind<fru_info> kFruInfo = kind<fru_info>("fru_info", Store::kMain, kFields, "fru_id");

}  // namespace smashstore::kinds

namespace smashstore {

// Failures are reported by exception, with the path in the message, and one bad device discards
// the whole result.
nlohmann::json fru_info_rows(const std::string& path) {
  std::ifstream in(path);
  // With exceptions switched off, bad syntax or an unreadable file gives a discarded value, which
  // is not an object, so the next check catches it.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!in || !doc.is_object()) throw std::runtime_error(path + ": cannot be read as JSON");
  // A missing "fru" counts as an empty list and gives no rows, but one that is present with
  // another type is an error.
  const nlohmann::json fru = doc.value("fru", nlohmann::json::array());
  if (!fru.is_array()) throw std::runtime_error(path + ": \"fru\" is not a list");
  nlohmann::json rows = nlohmann::json::array();
  for (const nlohmann::json& device : fru) {
    if (!device.is_object() || !device.contains("id"))
      throw std::runtime_error(path + ": a FRU device without an id");
    const nlohmann::json product = device.value("product", nlohmann::json::object());
    nlohmann::json row = {{"fru_id", device["id"]}};
    // Keys the product lacks are left out of the row: {"id": 3, "product": {"name": "A", "serial":
    // "B"}} becomes fru_id 3, product_name "A" and serial_number "B". The explicit std::pair gives
    // the braced list its element type.
    for (const auto& [column, key] : {std::pair{"product_name", "name"},
                                      {"serial_number", "serial"},
                                      {"model", "model"},
                                      {"manufacturer", "manufacturer"},
                                      {"asset_tag", "asset_tag"}})
      if (product.contains(key)) row[column] = product[key];
    rows.push_back(row);
  }
  return {{"fru_info", rows}};
}

}  // namespace smashstore

int db_get_all_fru_info(DBHandle handle, int* count, fru_info** rows) noexcept {
  return smashstore::get_all(handle, smashstore::kinds::kFruInfo, count, rows);
}
