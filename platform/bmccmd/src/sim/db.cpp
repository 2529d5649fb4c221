// SQLite wrappers of the simulated BMC (see db.h).

#include "sim/db.h"

#include <utility>

#include "bmc/sysroot.h"
#include "sim/schema.h"

namespace bmcsim {
namespace {

// Long enough for any command of another process to finish; the lock is
// only ever held for one command.
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

std::string state_path() {
  if (bmc_sysroot()[0] == '\0') return "";
  return bmc::rooted("/conf/bmcsim/bmc.db");
}

Statement::Statement(sqlite3 *db, std::string_view sql) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK)
    throw Error(std::string("prepare: ") + sqlite3_errmsg(db));
}

Statement::Statement(Statement &&other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) throw Error(std::string("bind: ") + sqlite3_errstr(rc));
}

void Statement::bind_null(int index) { check(sqlite3_bind_null(stmt_, index)); }
void Statement::bind_int(int index, long long value) {
  check(sqlite3_bind_int64(stmt_, index, value));
}
void Statement::bind_real(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
}
void Statement::bind_text(int index, std::string_view value) {
  check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT));
}
void Statement::bind_blob(int index, std::span<const uint8_t> value) {
  check(sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT));
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
long long Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Statement::text(int column) const {
  const auto *p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char *>(p),
                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}
Bytes Statement::blob(int column) const {
  const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(stmt_, column));
  return p ? Bytes(p, p + sqlite3_column_bytes(stmt_, column)) : Bytes();
}

Database::Database(const std::string &path, bool create) {
  if (path.empty()) throw Error("no system root: the simulated BMC has no state");
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // A simulated BMC need not survive a power cut of the workstation; it
  // must only keep its processes consistent, which the locks do.
  sqlite3_exec(db_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

Database::~Database() { sqlite3_close(db_); }

std::unique_ptr<Database> Database::open_state() {
  auto db = std::make_unique<Database>(state_path(), false);
  // Also the first read of the file: a damaged one fails here.
  if (db->integer("PRAGMA user_version") != kSchemaVersion)
    throw Error("the simulated BMC's state has another schema version");
  return db;
}

void Database::exec(const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error("exec: " + text);
  }
}

Statement Database::prepare(std::string_view sql) { return Statement(db_, sql); }

int Database::changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Database &db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

Savepoint::Savepoint(Database &db) : db_(db) { db_.exec("SAVEPOINT body"); }

Savepoint::~Savepoint() {
  if (open_) {
    sqlite3_exec(db_.handle(), "ROLLBACK TO body", nullptr, nullptr, nullptr);
    sqlite3_exec(db_.handle(), "RELEASE body", nullptr, nullptr, nullptr);
  }
}

void Savepoint::release() {
  db_.exec("RELEASE body");
  open_ = false;
}

}  // namespace bmcsim
