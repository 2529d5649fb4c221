// Small helpers over the store's connections: quoted names, one-statement
// runs, and a write transaction that is rolled back unless committed.

#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "sqlitepool/pool.h"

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

// Runs one statement that returns no rows; false when it fails (or cannot
// be prepared).
inline bool exec(sqlitepool::Connection& c, const std::string& sql) noexcept {
  try {
    sqlitepool::Statement s = c.prepare(sql);
    return sqlite3_step(s.get()) == SQLITE_DONE;
  } catch (...) {
    return false;
  }
}

// Every write runs inside one of these.  It first queues for the store's
// write lock (threads and processes wait their turn without polling), then
// BEGIN IMMEDIATE takes SQLite's write lock up front, so that two
// connections never both hold a read lock while each waits for the other to
// let go (SQLite answers that deadlock with an immediate "busy" that the
// busy timeout does not cover).  Inside a transaction already open on the
// connection it does nothing, so that operations compose.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlitepool::Connection& c) : c_(c) {
    if (sqlite3_get_autocommit(c_.db())) {
      c_.lock_writes();
      owner_ = exec(c_, "BEGIN IMMEDIATE");
      if (!owner_) c_.unlock_writes();
      ok_ = owner_;
    } else {
      ok_ = true;
    }
  }
  ~WriteTransaction() {
    if (!owner_) return;
    if (!committed_) exec(c_, "ROLLBACK");
    c_.unlock_writes();
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool ok() const { return ok_; }
  bool commit() {
    if (!owner_) return ok_;
    committed_ = exec(c_, "COMMIT");
    return committed_;
  }

 private:
  sqlitepool::Connection& c_;
  bool owner_ = false;
  bool ok_ = false;
  bool committed_ = false;
};

}  // namespace smashstore
