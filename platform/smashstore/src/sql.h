// Small RAII helpers over the SQLite C API: a prepared statement that is
// always finalised, and a write transaction that is rolled back unless
// committed.

#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace smashstore {

// A column or table name as SQL text.  Names come only from the kind
// descriptions, never from callers; quoting keeps a name that happens to be
// an SQL keyword a plain name.
inline std::string quoted(std::string_view name) {
  std::string out = "\"";
  out.append(name);
  out += '"';
  return out;
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK)
      stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one statement that returns no rows.
inline bool exec(sqlite3* db, const std::string& sql) {
  Statement s(db, sql);
  return s && sqlite3_step(s.get()) == SQLITE_DONE;
}

// Every write runs inside one of these.  BEGIN IMMEDIATE takes the write lock
// up front, so that two connections never both hold a read lock while each
// waits for the other to let go (SQLite answers that deadlock with an
// immediate "busy" that the busy timeout does not cover).  Inside a
// transaction already open on the connection it does nothing, so that
// operations compose.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_)) {
      owner_ = exec(db_, "BEGIN IMMEDIATE");
      ok_ = owner_;
    } else {
      ok_ = true;
    }
  }
  ~WriteTransaction() {
    if (owner_ && !committed_) exec(db_, "ROLLBACK");
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool ok() const { return ok_; }
  bool commit() {
    if (!owner_) return ok_;
    committed_ = exec(db_, "COMMIT");
    return committed_;
  }

 private:
  sqlite3* db_;
  bool owner_ = false;
  bool ok_ = false;
  bool committed_ = false;
};

}  // namespace smashstore
