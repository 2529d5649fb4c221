// boot_order: the requested boot order, one row per boot source.  Emptying
// the table and replacing it run in one write transaction each, so that a
// reader never sees a half-written order and a failure changes nothing.

#include <cstddef>
#include <cstdlib>

#include "all_kinds.h"
#include "ops.h"
#include "sql.h"

namespace smashstore::kinds {
namespace {

using R = boot_order;
static_assert(sizeof(R) == 260 && offsetof(R, position) == 256);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::position)>("position", offsetof(R, position)),
};

}  // namespace

constexpr Kind<boot_order> kBootOrder =
    kind<boot_order>("boot_order", Store::kMain, kFields, "instance_id");

namespace {

// Deletes every row; the caller holds the write transaction.
int delete_all(DBHandle handle) noexcept {
  R* rows = nullptr;
  int count = 0;
  int rc = get_all(handle, kBootOrder, &count, &rows);
  for (int i = 0; rc == kOk && i < count; ++i) {
    std::string id = text_of(rows[i].instance_id);
    rc = remove(handle, kBootOrder, {{"instance_id", id.c_str()}});
  }
  std::free(rows);
  return rc;
}

}  // namespace
}  // namespace smashstore::kinds

using smashstore::kinds::kBootOrder;

int db_get_all_boot_order(DBHandle handle, int* count, boot_order** rows) noexcept {
  return smashstore::get_all(handle, kBootOrder, count, rows);
}

int db_set_boot_order(DBHandle handle, const boot_order* row) noexcept {
  return smashstore::upsert(handle, kBootOrder, row);
}

int db_delete_boot_order(DBHandle handle) noexcept {
  return db_replace_boot_order(handle, nullptr, 0);
}

int db_replace_boot_order(DBHandle handle, const boot_order* rows, int count) noexcept {
  using namespace smashstore;
  if (!handle || handle->store != Store::kMain || count < 0 || (count > 0 && !rows)) return kFailed;
  try {
    WriteTransaction tx(handle->connection());
    if (!tx.ok() || kinds::delete_all(handle) != kOk) return kFailed;
    for (int i = 0; i < count; ++i)
      if (upsert(handle, kBootOrder, &rows[i]) != kOk) return kFailed;
    return tx.commit() ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}
