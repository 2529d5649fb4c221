// textSAP and trs: the serial-over-LAN console's one access point and its
// one text redirection service.  Callers read and change "the" row, so
// these operations act on the first row in store order.

#include <cstddef>
#include <cstdlib>
#include <string>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

// Describes the two console records to the store and gives calls that read and change them. Reads
// fill a record owned by the caller, so there is nothing for the caller to free. The calls that
// set states first read the first row, take its name and then update by that name, so they depend
// on a row being there. Read and write are separate store calls, and a row removed in between is
// left to the update to report.
static_assert(sizeof(textSAP) == 780);
static_assert(offsetof(textSAP, element_name) == 256 && offsetof(textSAP, enabled_state) == 512);
static_assert(offsetof(textSAP, requested_state) == 516 &&
              offsetof(textSAP, text_flow_type) == 520);
// The sequence starts at 524, which leaves it 256 bytes up to the record size of 780.
static_assert(offsetof(textSAP, session_terminate_sequence) == 524);
static_assert(sizeof(trs) == 532);
static_assert(offsetof(trs, max_current_enabled_saps) == 512 &&
              offsetof(trs, enabled_state) == 516);
static_assert(offsetof(trs, requested_state) == 520 && offsetof(trs, sharing_mode) == 524);
static_assert(offsetof(trs, redirection_service_type) == 528);

constexpr Field kTextSapFields[] = {
    field<decltype(textSAP::name)>("name", offsetof(textSAP, name)),
    field<decltype(textSAP::element_name)>("element_name", offsetof(textSAP, element_name)),
    field<decltype(textSAP::enabled_state)>("enabled_state", offsetof(textSAP, enabled_state)),
    field<decltype(textSAP::requested_state)>("requested_state",
                                              offsetof(textSAP, requested_state)),
    field<decltype(textSAP::text_flow_type)>("text_flow_type", offsetof(textSAP, text_flow_type)),
    field<decltype(textSAP::session_terminate_sequence)>(
        "session_terminate_sequence", offsetof(textSAP, session_terminate_sequence)),
};

constexpr Field kTrsFields[] = {
    field<decltype(trs::name)>("name", offsetof(trs, name)),
    field<decltype(trs::element_name)>("element_name", offsetof(trs, element_name)),
    field<decltype(trs::max_current_enabled_saps)>("max_current_enabled_saps",
                                                   offsetof(trs, max_current_enabled_saps)),
    field<decltype(trs::enabled_state)>("enabled_state", offsetof(trs, enabled_state)),
    field<decltype(trs::requested_state)>("requested_state", offsetof(trs, requested_state)),
    field<decltype(trs::sharing_mode)>("sharing_mode", offsetof(trs, sharing_mode)),
    field<decltype(trs::redirection_service_type)>("redirection_service_type",
                                                   offsetof(trs, redirection_service_type)),
};

}  // namespace

constexpr Kind<textSAP> kTextSap = kind<textSAP>("textSAP", Store::kMain, kTextSapFields, "name");
constexpr Kind<trs> kTrs = kind<trs>("trs", Store::kMain, kTrsFields, "name");

}  // namespace smashstore::kinds

using smashstore::kinds::kTextSap;
using smashstore::kinds::kTrs;

// The empty filter selects without a condition, and despite the plural name one record is filled.
int db_get_all_textSAP(DBHandle handle, textSAP* row) noexcept {
  return smashstore::get_into(handle, kTextSap, {}, row);
}

int db_get_textSAP(DBHandle handle, const char* name, textSAP* row) noexcept {
  return smashstore::get_into(handle, kTextSap, {{"name", name}}, row);
}

int db_modify_textSAP(DBHandle handle, const textSAP* row) noexcept {
  if (!row) return smashstore::kFailed;
  // The fixed-size field is turned into a string that must outlive the calls below, because they
  // receive its c_str pointer.
  const std::string name = smashstore::text_of(row->name);
  textSAP old{};
  // The lookup serves as an existence test: a name with no row fails here before put is reached,
  // and the old contents are not used. The name therefore cannot be changed through this call.
  if (db_get_textSAP(handle, name.c_str(), &old) != smashstore::kOk) return smashstore::kFailed;
  return smashstore::put(handle, kTextSap, {{"name", name.c_str()}}, row);
}

int db_modify_textSAP_rs(DBHandle handle, int requested_state) noexcept {
  textSAP row{};
  if (db_get_all_textSAP(handle, &row) != smashstore::kOk) return smashstore::kFailed;
  const std::string name = smashstore::text_of(row.name);
  // Names one column, so the enabled state and the texts are left out of the write, unlike in
  // db_modify_textSAP, which passes the whole record.
  return smashstore::update(handle, kTextSap, {{"name", name.c_str()}},
                            {{"requested_state", requested_state}});
}

// An empty table is a success with a count of 0 and the caller's record untouched, so callers must
// check the count before using the record. The count covers the whole table and may exceed 1,
// although one record at most is copied.
int db_get_trs(DBHandle handle, trs* row, int* count) noexcept {
  if (!row || !count) return smashstore::kFailed;
  trs* rows = nullptr;
  int n = 0;
  int rc = smashstore::get_all(handle, kTrs, &n, &rows);
  // The record is copied by value, which lets the array be freed right after; free also accepts
  // the null left when nothing was read.
  if (rc == smashstore::kOk && n > 0) *row = rows[0];
  std::free(rows);
  *count = rc == smashstore::kOk ? n : 0;
  return rc;
}

int db_modify_trs_rs(DBHandle handle, int requested_state, int enabled_state) noexcept {
  trs row{};
  int count = 0;
  // The count has to be tested as well, because db_get_trs reports success on an empty table and
  // the name would then be blank.
  if (db_get_trs(handle, &row, &count) != smashstore::kOk || count == 0) return smashstore::kFailed;
  const std::string name = smashstore::text_of(row.name);
  // Both states go into one update call, so there is no separate second write that could fail
  // after the first.
  return smashstore::update(
      handle, kTrs, {{"name", name.c_str()}},
      {{"requested_state", requested_state}, {"enabled_state", enabled_state}});
}
