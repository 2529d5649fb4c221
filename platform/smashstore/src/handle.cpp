// Opening and closing the three stores.
//
// Each store is one SQLite file: the main and SMASH stores under /conf (they
// survive a restart), the temporary store under /tmp (it does not), all below
// the system root.  The temporary store's folder is named apart from the
// CLP daemon's scratch files (/tmp/smash*), which its start clears.  The
// folder and the file are created private to the owner
// (0700, 0600): the main store holds the password of the local IPMI session.
// Every open that may make a store checks its folder first
// (bmc/trusted_file.h): the temporary store's lies in /tmp, where any user
// could have made a folder of that name (and a store of forged jobs in it)
// or put a link there, so a folder that is not this user's private one is
// refused, with a line on standard error, and the store is not opened.
//
// A handle lends a connection of the store's pool (sqlitepool): the process
// keeps its connections and their statements for the next handle, as long
// as the file stays the same.  A new connection puts the file in WAL mode
// and creates the store's tables that are missing.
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

#include "all_kinds.h"
#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"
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

// Creates a missing store file with owner-only access before SQLite opens
// it, which would create it readable by all; SQLite gives its WAL the same
// mode.  Only a new file's descriptor is closed here: closing one of a file
// SQLite has open would drop the process's locks on it.
bool make_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;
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

// A new connection (in WAL mode, see sqlitepool): a small page cache (a
// connection re-reads its pages after another's commit anyway), and the
// store's tables.
void set_up(sqlitepool::Connection& c, Store store) {
  for (const char* pragma : {"PRAGMA synchronous = NORMAL", "PRAGMA cache_size = -128"})
    if (sqlite3_exec(c.db(), pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw sqlitepool::Error(std::string(pragma) + ": " + sqlite3_errmsg(c.db()));
  if (!ensure_tables(c, store)) throw sqlitepool::Error("the store's tables cannot be made");
}

sqlitepool::Setup setup_of(Store store) {
  return sqlitepool::Setup{
      .open_flags = SQLITE_OPEN_READWRITE,
      .busy_timeout_ms = kBusyTimeoutMs,
      .on_open = [store](sqlitepool::Connection& c) { set_up(c, store); },
  };
}

// The process's connections to each store, closed when the library is
// unloaded (or the process ends).
sqlitepool::Pool& pool_of(Store store) {
  static sqlitepool::Pool main_pool(setup_of(Store::kMain));
  static sqlitepool::Pool tmp_pool(setup_of(Store::kTmp));
  static sqlitepool::Pool smash_pool(setup_of(Store::kSmash));
  switch (store) {
    case Store::kTmp:
      return tmp_pool;
    case Store::kSmash:
      return smash_pool;
    case Store::kMain:
      break;
  }
  return main_pool;
}

}  // namespace

// Creates the tables of this store that the file does not have yet.  The
// common case, all present, only reads.  (A table whose kind gained fields
// since the file was made is not altered: reseed the store.)
bool ensure_tables(sqlitepool::Connection& c, Store store) {
  bool missing = false;
  try {
    sqlitepool::Statement s =
        c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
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
  } catch (const sqlitepool::Error&) {
    return false;
  }
  if (!missing) return true;
  WriteTransaction tx(c);
  if (!tx.ok()) return false;
  for (const Table* t : kAllKinds)
    if (t->store == store && !exec(c, create_table_sql(*t))) return false;
  return tx.commit();
}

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
    } else if (bmc_private_folder(std::filesystem::path(path).parent_path().c_str()) != 0) {
      return kFailed;
    } else if (struct stat st; ::stat(path.c_str(), &st) != 0 && !make_file(path)) {
      return kFailed;
    }
    *out = new db_handle{pool_of(store).take(path), store};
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
  // The connection goes back to the store's pool, its statements reset.
  delete handle;
  return smashstore::kOk;
}
