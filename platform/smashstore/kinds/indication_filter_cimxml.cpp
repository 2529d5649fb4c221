// indication_filter_cimxml: the indication filters kept for CIM-XML
// subscribers, one row per Name, with the query and its compiled
// conditions.

#include <cstddef>
#include <string>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = indication_filter_cimxml;
// These checks stop the build when the record's layout moves, since kFields describes the record
// to the store by byte offset. Here query has the 512 bytes from 256 to 768, and three 4-byte
// members follow, ending at 768 + 3 * 4 = 780.
static_assert(sizeof(R) == 780 && offsetof(R, query) == 256);
static_assert(offsetof(R, sensor_number) == 768 && offsetof(R, sensor_type) == 772);
static_assert(offsetof(R, event_severity) == 776);

constexpr Field kFields[] = {
    field<decltype(R::name)>("name", offsetof(R, name)),
    field<decltype(R::query)>("query", offsetof(R, query)),
    field<decltype(R::sensor_number)>("sensor_number", offsetof(R, sensor_number)),
    field<decltype(R::sensor_type)>("sensor_type", offsetof(R, sensor_type)),
    field<decltype(R::event_severity)>("event_severity", offsetof(R, event_severity)),
};

}  // namespace

// The last argument names the key column. The upsert below passes no condition of its own, so this
// is what ties a record to the row it replaces.
constexpr Kind<indication_filter_cimxml> kIndicationFilterCimxml =
    kind<indication_filter_cimxml>("indication_filter_cimxml", Store::kMain, kFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kIndicationFilterCimxml;

// Callers pass rows before count, while get_all takes count first, so the two change places here.
int db_get_all_indication_filter_cimxml(DBHandle handle, indication_filter_cimxml** rows,
                                        int* count) noexcept {
  return smashstore::get_all(handle, kIndicationFilterCimxml, count, rows);
}

int db_get_indication_filter_cimxml(DBHandle handle, indication_filter_cimxml* row) noexcept {
  if (!row) return smashstore::kFailed;
  // The record is both question and answer: its name is copied out first, so the key stays intact
  // while the row is written over it.
  std::string name = smashstore::text_of(row->name);
  return smashstore::get_into(handle, kIndicationFilterCimxml, {{"name", name.c_str()}}, row);
}

int db_set_indication_filter_cimxml(DBHandle handle, const indication_filter_cimxml* row) noexcept {
  return smashstore::upsert(handle, kIndicationFilterCimxml, row);
}

int db_delete_indication_filter_cimxml(DBHandle handle, const char* name) noexcept {
  return smashstore::remove(handle, kIndicationFilterCimxml, {{"name", name}});
}
