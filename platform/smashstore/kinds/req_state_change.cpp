// req_state_change: the last requested state of a class or of one of its
// instances, one row per ClassName, KeyName and KeyValue.

#include <cstddef>
#include <string>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = req_state_change;
static_assert(sizeof(R) == 772);
static_assert(offsetof(R, requested_state) == 256 && offsetof(R, key_name) == 260);
static_assert(offsetof(R, key_value) == 516);

constexpr Field kFields[] = {
    field<decltype(R::class_name)>("class_name", offsetof(R, class_name)),
    field<decltype(R::requested_state)>("requested_state", offsetof(R, requested_state)),
    field<decltype(R::key_name)>("key_name", offsetof(R, key_name)),
    field<decltype(R::key_value)>("key_value", offsetof(R, key_value)),
};

}  // namespace

constexpr Kind<req_state_change> kReqStateChange =
    kind<req_state_change>("req_state_change", Store::kMain, kFields);

}  // namespace smashstore::kinds

using smashstore::kinds::kReqStateChange;

namespace {

// A text of the row's name as the store keeps it: within its field, and
// at most width-1 characters.
template <std::size_t N>
std::string stored_text(const char (&field)[N]) {
  std::string text = smashstore::text_of(field);
  if (text.size() > N - 1) text.resize(N - 1);
  return text;
}

// The row's name, taken from a caller's record (whose texts need not end
// within their fields).
struct RowName {
  explicit RowName(const req_state_change& r)
      : class_name(stored_text(r.class_name)),
        key_name(stored_text(r.key_name)),
        key_value(stored_text(r.key_value)) {}
  std::string class_name, key_name, key_value;
};

}  // namespace

int db_get_req_state_change(DBHandle handle, req_state_change* record) noexcept {
  if (!record) return smashstore::kFailed;
  try {
    RowName n(*record);
    req_state_change row{};
    int rc = smashstore::get_into(handle, kReqStateChange,
                                  {{"class_name", n.class_name.c_str()},
                                   {"key_name", n.key_name.c_str()},
                                   {"key_value", n.key_value.c_str()}},
                                  &row);
    if (rc == smashstore::kOk) record->requested_state = row.requested_state;
    return rc;
  } catch (...) {
    return smashstore::kFailed;
  }
}

int db_set_req_state_change(DBHandle handle, const req_state_change* record) noexcept {
  if (!record) return smashstore::kFailed;
  try {
    RowName n(*record);
    return smashstore::put(handle, kReqStateChange,
                           {{"class_name", n.class_name.c_str()},
                            {"key_name", n.key_name.c_str()},
                            {"key_value", n.key_value.c_str()}},
                           record);
  } catch (...) {
    return smashstore::kFailed;
  }
}
