// Opening and closing the three stores.
//
// Each store is one SQLite file: the main and SMASH stores under /conf (they
// survive a restart), the temporary store under /tmp (it does not), all below
// the system root.  The temporary store's folder is named apart from the
// CLP daemon's scratch files (/tmp/smash*), which its start clears.  The
// folder and the file are created private to the owner
// (0700, 0600): the main store holds the password of the local IPMI session.
// A store's tables are created the first time a handle finds them missing.
//
// The main and SMASH stores are made by the seeding (smashstore-seed) and
// never by an open: a store file that is missing or empty (no database in
// it) is a broken BMC, and an open that quietly made a new, empty store
// would have every class answer "no instances" as if that were the truth.
// The temporary store starts empty after every boot, so an open makes it.

#include "handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "all_kinds.h"
#include "bmc/sysroot.h"
#include "sql.h"

namespace smashstore {
namespace {

struct StoreFile {
  Store store;
  std::string_view name;
  std::string_view path;
  bool made_on_open;  // an open makes it when it is missing
};

constexpr StoreFile kStoreFiles[] = {
    {Store::kMain, "main", "/conf/smash/main.db", false},
    {Store::kTmp, "tmp", "/tmp/cimstore/tmp.db", true},
    {Store::kSmash, "smash", "/conf/smash/smash.db", false},
};

const StoreFile& file_of(Store store) {
  for (const StoreFile& f : kStoreFiles)
    if (f.store == store) return f;
  return kStoreFiles[0];
}

// Creates the store's folder (and the root's /conf or /tmp above it when a
// fresh root lacks them).
bool make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return false;
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the file with owner-only access before SQLite opens it, which
// would create it readable by all; SQLite gives its journal the same mode.
bool make_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string create_table_sql(const Table& t) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(t.name) + " (" +
                    quoted(kSequenceColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const Field& f : t.fields) {
    sql += ", " + quoted(f.name) + (f.type == FieldType::kText ? " TEXT" : " INTEGER");
    if (f.name == t.unique_key) sql += " UNIQUE";
  }
  return sql + ")";
}

// Creates the tables of this store that the file does not have yet.  The
// common case, all present, only reads.  (A table whose kind gained fields
// since the file was made is not altered: reseed the store.)
bool ensure_tables(sqlite3* db, Store store) {
  bool missing = false;
  {
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!s) return false;
    for (const Table* t : kAllKinds) {
      if (t->store != store) continue;
      sqlite3_reset(s.get());
      sqlite3_bind_text(s.get(), 1, t->name.data(), static_cast<int>(t->name.size()),
                        SQLITE_STATIC);
      int rc = sqlite3_step(s.get());
      if (rc == SQLITE_DONE)
        missing = true;
      else if (rc != SQLITE_ROW)
        return false;
    }
  }
  if (!missing) return true;
  WriteTransaction tx(db);
  if (!tx.ok()) return false;
  for (const Table* t : kAllKinds)
    if (t->store == store && !exec(db, create_table_sql(*t))) return false;
  return tx.commit();
}

}  // namespace

std::string store_file(Store store) { return bmc::rooted(file_of(store).path); }

std::string_view store_name(Store store) { return file_of(store).name; }

std::optional<Store> store_named(std::string_view name) {
  for (const StoreFile& f : kStoreFiles)
    if (f.name == name) return f.store;
  return std::nullopt;
}

// True when the file exists and holds something (an empty file is what
// truncating a database leaves, not a database).
bool has_content(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int open_store(Store store, DBHandle* out, Create create) noexcept {
  if (!out) return kFailed;
  *out = nullptr;
  try {
    std::string path = store_file(store);
    if (path.empty()) return kFailed;
    if (create == Create::kNever) {
      if (!has_content(path)) return kFailed;
    } else if (!make_folder(std::filesystem::path(path).parent_path()) || !make_file(path)) {
      return kFailed;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return kFailed;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!ensure_tables(db, store)) {
      sqlite3_close(db);
      return kFailed;
    }
    *out = new (std::nothrow) db_handle{db, store};
    if (!*out) {
      sqlite3_close(db);
      return kFailed;
    }
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

}  // namespace smashstore

namespace {

int open_for_use(smashstore::Store store, DBHandle* handle) noexcept {
  const bool made_on_open = smashstore::file_of(store).made_on_open;
  return smashstore::open_store(
      store, handle, made_on_open ? smashstore::Create::kIfMissing : smashstore::Create::kNever);
}

}  // namespace

int db_init(DBHandle* handle) noexcept { return open_for_use(smashstore::Store::kMain, handle); }

int tmp_db_init(DBHandle* handle) noexcept { return open_for_use(smashstore::Store::kTmp, handle); }

int smash_db_init(DBHandle* handle) noexcept {
  return open_for_use(smashstore::Store::kSmash, handle);
}

int db_close(DBHandle handle) noexcept {
  if (!handle) return smashstore::kFailed;
  // Every statement is finalised by the operation that made it, so the close
  // itself cannot be refused; close_v2 also never leaves the handle half-open.
  sqlite3_close_v2(handle->db);
  delete handle;
  return smashstore::kOk;
}
