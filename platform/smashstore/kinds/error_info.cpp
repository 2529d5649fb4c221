// error_info and clp_error_info: the errors of failed jobs, one per job, keyed
// by ErrorSource (the job's InstanceID).  The providers' own errors live in
// the temporary store beside their jobs; the CLP daemon's, in the same
// layout, in the SMASH store, where the providers only read them.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = error_info;

static_assert(sizeof(R) == 276);
static_assert(offsetof(R, perceived_severity) == 4 && offsetof(R, probable_cause) == 8);
static_assert(offsetof(R, error_source) == 12 && offsetof(R, error_source_format) == 268);
static_assert(offsetof(R, cim_status_code) == 272);

constexpr Field kFields[] = {
    field<decltype(R::error_type)>("error_type", offsetof(R, error_type)),
    field<decltype(R::perceived_severity)>("perceived_severity", offsetof(R, perceived_severity)),
    field<decltype(R::probable_cause)>("probable_cause", offsetof(R, probable_cause)),
    field<decltype(R::error_source)>("error_source", offsetof(R, error_source)),
    field<decltype(R::error_source_format)>("error_source_format",
                                            offsetof(R, error_source_format)),
    field<decltype(R::cim_status_code)>("cim_status_code", offsetof(R, cim_status_code)),
};

}  // namespace

constexpr Kind<error_info> kErrorInfo =
    kind<error_info>("error_info", Store::kTmp, kFields, "error_source");
constexpr Kind<error_info> kClpErrorInfo =
    kind<error_info>("clp_error_info", Store::kSmash, kFields, "error_source");

}  // namespace smashstore::kinds

using smashstore::kinds::kClpErrorInfo;
using smashstore::kinds::kErrorInfo;

int db_get_all_error_info(DBHandle handle, int* count, error_info** rows) noexcept {
  return smashstore::get_all(handle, kErrorInfo, count, rows);
}

int db_get_error_info(DBHandle handle, const char* error_source, error_info** row) noexcept {
  return smashstore::get(handle, kErrorInfo, {{"error_source", error_source}}, row);
}

int db_set_error_info(DBHandle handle, const error_info* row) noexcept {
  return smashstore::upsert(handle, kErrorInfo, row);
}

int db_delete_error_info(DBHandle handle, const char* error_source) noexcept {
  return smashstore::remove(handle, kErrorInfo, {{"error_source", error_source}});
}

int db_get_clp_error_info(DBHandle handle, const char* instance_id, error_info** row) noexcept {
  return smashstore::get(handle, kClpErrorInfo, {{"error_source", instance_id}}, row);
}
