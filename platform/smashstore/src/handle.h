// What a DBHandle is, and opening a store by its kind.

#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "kind.h"
#include "smashstore/store.h"

struct db_handle {
  sqlite3* db;
  smashstore::Store store;
};

namespace smashstore {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;

// How long an operation waits for another process or thread that holds the
// store's write lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

// The file of a store under the current system root; empty when the rooted
// path does not fit.
std::string store_file(Store store);

// The store a fixture section names ("main", "tmp", "smash").
std::optional<Store> store_named(std::string_view name);
std::string_view store_name(Store store);

// Whether an open may make the store's file.
enum class Create { kIfMissing, kNever };

// Opens the store, creating its missing tables and, when `create` allows,
// its folder and file.  kOk with a new handle in *out, or kFailed with *out
// set to nullptr.
int open_store(Store store, DBHandle* out, Create create) noexcept;

}  // namespace smashstore
