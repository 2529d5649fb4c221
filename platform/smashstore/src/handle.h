// What a DBHandle is, and opening a store by its kind.

#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "kind.h"
#include "smashstore/store.h"
#include "sqlitepool/pool.h"

// A connection of the store's pool, lent from db_*init to db_close.
struct db_handle {
  sqlitepool::Lease lease;
  smashstore::Store store;

  sqlitepool::Connection& connection() const { return *lease; }
  sqlite3* db() const { return lease->db(); }
};

namespace smashstore {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;

// How long an operation waits for a writer from outside this library that
// holds the store's SQLite write lock before it fails (this library's
// writers queue on the pool's write lock instead).
inline constexpr int kBusyTimeoutMs = 5000;

// The file of a store under the current system root; empty when the rooted
// path does not fit.
std::string store_file(Store store);

// The store a fixture section names ("main", "tmp", "smash").
std::optional<Store> store_named(std::string_view name);
std::string_view store_name(Store store);

// Whether an open may make the store's file.
enum class Create { kIfMissing, kNever };

// Opens the store on a kept connection, creating its missing tables and,
// when `create` allows, its folder and file.  kOk with a new handle in
// *out, or kFailed with *out set to nullptr.
int open_store(Store store, DBHandle* out, Create create) noexcept;

// Creates the store's tables that the connection's file does not have yet.
bool ensure_tables(sqlitepool::Connection& c, Store store);

}  // namespace smashstore
