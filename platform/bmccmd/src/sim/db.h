// SQLite access for the simulated BMC: where its state database lives, and
// small RAII wrappers for connections, statements and transactions.
//
// Every process of the stack opens the same database file, so a change one
// process makes is what the next command of any other process reads.  Each
// process keeps its connections to the state open and their statements
// prepared (sqlitepool), and the state is in WAL mode, so a command costs
// its statements, not an open, a schema parse and a journal file.  Writes
// take the database lock up front (BEGIN IMMEDIATE), after queueing for
// it on the pool's blocking write lock, so read-modify-write steps never
// interleave.  Failures throw bmcsim::Error; the exported C functions catch
// it.

#ifndef BMCSIM_DB_H
#define BMCSIM_DB_H

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sqlitepool/pool.h"

namespace bmcsim {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// The state database under the system root; "" when no root is set, so
// nothing ever touches a real /conf.
std::string state_path();

// A statement of the connection's cache (see sqlitepool::Statement).
class Statement {
 public:
  explicit Statement(sqlitepool::Statement statement) : statement_(std::move(statement)) {}

  template <class T>
  void bind(int index, const T &value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>)
      bind_null(index);
    else if constexpr (std::is_integral_v<T>)
      bind_int(index, static_cast<long long>(value));
    else if constexpr (std::is_floating_point_v<T>)
      bind_real(index, static_cast<double>(value));
    else if constexpr (std::is_same_v<T, Bytes>)
      bind_blob(index, value);
    else
      bind_text(index, std::string_view(value));
  }
  template <class... A>
  void bind_all(const A &...values) {
    int i = 0;
    (bind(++i, values), ...);
  }

  // Steps once; true while a row is available.
  bool step();

  bool is_null(int column) const;
  long long integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  Bytes blob(int column) const;

 private:
  void bind_null(int index);
  void bind_int(int index, long long value);
  void bind_real(int index, double value);
  void bind_text(int index, std::string_view value);
  void bind_blob(int index, std::span<const uint8_t> value);
  void check(int rc) const;
  sqlite3_stmt *get() const { return statement_.get(); }

  sqlitepool::Statement statement_;
};

class Database {
 public:
  // Opens the database at path on a connection of its own; create makes a
  // new file.  Throws when the file is missing (and not to be created) or
  // cannot be opened.
  Database(const std::string &path, bool create);
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  // The state database of the current system root, on a connection the
  // process keeps (given back when the Database ends).  Throws when there
  // is none or it has another schema version.
  static std::unique_ptr<Database> open_state();

  void exec(const char *sql);
  Statement prepare(std::string_view sql);

  template <class... A>
  Statement query(std::string_view sql, const A &...args) {
    Statement s = prepare(sql);
    s.bind_all(args...);
    return s;
  }
  // Runs a statement to its end.
  template <class... A>
  void run(std::string_view sql, const A &...args) {
    Statement s = query(sql, args...);
    while (s.step()) {
    }
  }
  // The first column of the first row; throws when there is no row.
  template <class... A>
  long long integer(std::string_view sql, const A &...args) {
    Statement s = query(sql, args...);
    if (!s.step()) throw Error("no row: " + std::string(sql));
    return s.integer(0);
  }
  template <class... A>
  std::string text(std::string_view sql, const A &...args) {
    Statement s = query(sql, args...);
    if (!s.step()) throw Error("no row: " + std::string(sql));
    return s.text(0);
  }

  // Rows changed by the last statement.
  int changes() const;
  sqlite3 *handle() const { return lease_->db(); }

  // The write lock of the file, taken before BEGIN IMMEDIATE (Transaction).
  void lock_writes() { lease_->lock_writes(); }
  void unlock_writes() { lease_->unlock_writes(); }

 private:
  explicit Database(sqlitepool::Lease lease) : lease_(std::move(lease)) {}

  sqlitepool::Lease lease_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.  Holds the
// file's write lock from before the BEGIN to after the end.
class Transaction {
 public:
  explicit Transaction(Database &db);
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction();
  void commit();

 private:
  Database &db_;
  bool open_ = true;
};

// A savepoint inside a transaction: undone unless released.
class Savepoint {
 public:
  explicit Savepoint(Database &db);
  Savepoint(const Savepoint &) = delete;
  Savepoint &operator=(const Savepoint &) = delete;
  ~Savepoint();
  void release();

 private:
  Database &db_;
  bool open_ = true;
};

}  // namespace bmcsim

#endif  // BMCSIM_DB_H
