// SQLite wrappers of the simulated BMC (see db.h).

#include "sim/db.h"

#include <utility>

#include "bmc/sysroot.h"
#include "sim/schema.h"

namespace bmcsim {
namespace {

// Long enough for any command of another process to finish; the lock is
// only ever held for one command.  Writers of this library queue on the
// pool's write lock before they reach SQLite's, so this stepped wait is
// left to writers from outside it.
constexpr int kBusyTimeoutMs = 10000;

// Pages a connection keeps in memory.  Its pages are read again after any
// other connection's commit (and every command commits its log entry), so
// the cache serves one command at a time: a little is enough.
constexpr const char *kCacheSize = "PRAGMA cache_size = -128";

void run_pragma(sqlite3 *db, const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw Error(std::string(sql) + ": " + text);
  }
}

long long pragma_number(sqlite3 *db, const char *sql) {
  sqlite3_stmt *s = nullptr;
  long long value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    value = sqlite3_column_int64(s, 0);
  std::string message = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  if (value < 0) throw Error(std::string(sql) + ": " + message);
  return value;
}

// Every connection: a simulated BMC need not survive a power cut of the
// workstation, only keep its processes consistent, which WAL and the locks
// do (synchronous off loses nothing when a process dies).
void set_up(sqlitepool::Connection &c) {
  run_pragma(c.db(), "PRAGMA synchronous = OFF");
  run_pragma(c.db(), kCacheSize);
}

// A kept connection to the state (in WAL mode, which the seeding sets and
// the pool sees to), and the schema this library knows.  Also the first
// read of the file: a damaged one fails here.
void set_up_state(sqlitepool::Connection &c) {
  set_up(c);
  if (pragma_number(c.db(), "PRAGMA user_version") != kSchemaVersion)
    throw Error("the simulated BMC's state has another schema version");
}

// The process's connections to the state, closed when the library is
// unloaded (or the process ends).
sqlitepool::Pool &state_pool() {
  static sqlitepool::Pool pool(sqlitepool::Setup{
      .open_flags = SQLITE_OPEN_READWRITE,
      .busy_timeout_ms = kBusyTimeoutMs,
      .on_open = set_up_state,
  });
  return pool;
}

}  // namespace

std::string state_path() {
  if (bmc_sysroot()[0] == '\0') return "";
  return bmc::rooted("/conf/bmcsim/bmc.db");
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) throw Error(std::string("bind: ") + sqlite3_errstr(rc));
}

void Statement::bind_null(int index) { check(sqlite3_bind_null(get(), index)); }
void Statement::bind_int(int index, long long value) {
  check(sqlite3_bind_int64(get(), index, value));
}
void Statement::bind_real(int index, double value) {
  check(sqlite3_bind_double(get(), index, value));
}
void Statement::bind_text(int index, std::string_view value) {
  check(sqlite3_bind_text(get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT));
}
void Statement::bind_blob(int index, std::span<const uint8_t> value) {
  check(sqlite3_bind_blob(get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT));
}

bool Statement::step() {
  int rc = sqlite3_step(get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(get())));
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(get(), column) == SQLITE_NULL;
}
long long Statement::integer(int column) const { return sqlite3_column_int64(get(), column); }
double Statement::real(int column) const { return sqlite3_column_double(get(), column); }
std::string Statement::text(int column) const {
  const auto *p = sqlite3_column_text(get(), column);
  return p ? std::string(reinterpret_cast<const char *>(p),
                         static_cast<size_t>(sqlite3_column_bytes(get(), column)))
           : std::string();
}
Bytes Statement::blob(int column) const {
  const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(get(), column));
  return p ? Bytes(p, p + sqlite3_column_bytes(get(), column)) : Bytes();
}

Database::Database(const std::string &path, bool create) {
  if (path.empty()) throw Error("no system root: the simulated BMC has no state");
  try {
    lease_ = sqlitepool::Lease(
        nullptr, std::make_unique<sqlitepool::Connection>(
                     path,
                     sqlitepool::Setup{
                         .open_flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0),
                         .busy_timeout_ms = kBusyTimeoutMs,
                         .wal = false,
                         .on_open = set_up},
                     nullptr));
  } catch (const sqlitepool::Error &e) {
    throw Error(e.what());
  }
}

std::unique_ptr<Database> Database::open_state() {
  std::string path = state_path();
  if (path.empty()) throw Error("no system root: the simulated BMC has no state");
  try {
    return std::unique_ptr<Database>(new Database(state_pool().take(path)));
  } catch (const sqlitepool::Error &e) {
    throw Error(e.what());
  }
}

void Database::exec(const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(handle(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error("exec: " + text);
  }
}

Statement Database::prepare(std::string_view sql) {
  try {
    return Statement(lease_->prepare(sql));
  } catch (const sqlitepool::Error &e) {
    throw Error(e.what());
  }
}

int Database::changes() const { return sqlite3_changes(handle()); }

Transaction::Transaction(Database &db) : db_(db) {
  db_.lock_writes();
  try {
    db_.run("BEGIN IMMEDIATE");
  } catch (...) {
    db_.unlock_writes();
    throw;
  }
}

Transaction::~Transaction() {
  if (!open_) return;
  sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  db_.unlock_writes();
}

void Transaction::commit() {
  db_.run("COMMIT");
  open_ = false;
  db_.unlock_writes();
}

Savepoint::Savepoint(Database &db) : db_(db) { db_.run("SAVEPOINT body"); }

Savepoint::~Savepoint() {
  if (open_) {
    sqlite3_exec(db_.handle(), "ROLLBACK TO body", nullptr, nullptr, nullptr);
    sqlite3_exec(db_.handle(), "RELEASE body", nullptr, nullptr, nullptr);
  }
}

void Savepoint::release() {
  db_.run("RELEASE body");
  open_ = false;
}

}  // namespace bmcsim
