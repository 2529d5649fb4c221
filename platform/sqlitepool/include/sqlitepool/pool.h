// SQLite connections kept open for the life of a process, for the stand-ins
// whose state several processes share in one database file (the simulated
// BMC, the data store).
//
// Opening a connection costs far more than the statement it then runs (the
// file, its schema, its locks), so a Pool keeps the connections its threads
// have finished with and lends them out again, one thread at a time.  A
// connection keeps its prepared statements for the next borrower too.
//
// A kept connection is lent again only while its file is still the one it
// was opened on (see FileState::still): a file that was deleted, replaced
// or damaged in place gets a fresh connection, which then sees it as it is
// now.  One limit stays SQLite's own: while the write-ahead log of the old
// file still holds pages (another connection keeps it, or the old file can
// no longer be checkpointed), the fresh connection reads those pages over
// whatever file now bears the name.  So a live database is never written
// over or replaced: seeding rebuilds its tables in place, and a file is
// taken away only by deleting it.  The pages themselves need no watching:
// in WAL mode a connection reads its pages again whenever another
// connection has committed.
//
// Writers queue without polling: the threads of one process on a mutex,
// the processes on a blocking flock of the database's folder, taken before
// the SQLite write lock.  (The folder, not the file: closing any descriptor
// of the database file would drop every POSIX lock the process holds on it,
// SQLite's included, so nothing here opens the file beside SQLite; the
// header is read through SQLite's own handle.)  SQLite's busy time-out
// (stepped sleeps) is left only for writers outside this library.
//
// A process that forks leaves its connections to the parent: the child
// opens its own (SQLite connections must not cross a fork).

#ifndef SQLITEPOOL_POOL_H
#define SQLITEPOOL_POOL_H

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sqlitepool {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// This process's id, without a system call (kept up to date across forks).
pid_t process_id();

// Settings of SQLite for the whole process, applied once before its first
// connection: memory statistics off (they take a global mutex on every
// allocation, which serialises every thread that uses SQLite).  Called by
// every open below; a process whose SQLite was started elsewhere first
// keeps the settings it has.
void configure_process();

// A database file as a connection saw it: its identity, its size and the
// header of the database.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  unsigned char header[100] = {};

  bool same_file(const FileState& other) const {
    return device == other.device && inode == other.inode;
  }
  // True when `now` is this file as SQLite itself may have left it since:
  // the same file, no shorter, with the same fixed part of the database
  // header (magic, page size, file format, encoding, schema version; not
  // the counters a checkpoint rewrites).  A file replaced, cut or
  // overwritten behind SQLite's back is not.
  bool still(const FileState& now) const;
};

// The write lock of the databases of one folder (see above).
class FileLock {
 public:
  explicit FileLock(const std::string& folder);  // throws Error
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  void lock();
  void unlock();

 private:
  std::mutex threads_;
  int fd_ = -1;
};

// A prepared statement lent by a connection's cache until it goes out of
// scope, then reset and unbound for the next use.  When the cache already
// lends out the statement of that text (a statement run inside a loop over
// its own rows), the borrower gets one of its own, finalized at the end.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, bool* lent) : stmt_(stmt), lent_(lent) {}
  void release() noexcept;

  sqlite3_stmt* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the cache's flag; null for a statement of its own
};

class Connection;

// How connections are opened.
struct Setup {
  int open_flags = SQLITE_OPEN_READWRITE;
  int busy_timeout_ms = 5000;
  // Puts the file in WAL mode (readers and the writer never wait for each
  // other), under the write lock: two new connections converting a new
  // file at once would otherwise refuse each other at once.
  bool wal = true;
  // Runs on each new connection before it is lent (pragmas, checks of the
  // file, missing tables); throws to refuse the file.
  std::function<void(Connection&)> on_open;
  // Connections kept while nobody uses them: as many as the threads of a
  // busy server use at once, so that none is opened twice.
  std::size_t max_idle = 32;
};

// One open connection and its statements.
class Connection {
 public:
  // Opens path as setup says; throws Error naming the file and the reason.
  // `lock` (may be null) is the write lock of the file's folder, shared by
  // the connections of the pool.
  Connection(const std::string& path, const Setup& setup, std::shared_ptr<FileLock> lock);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }
  const std::string& path() const { return path_; }

  // The statement of one SQL text; throws Error when it cannot be prepared.
  Statement prepare(std::string_view sql);

  // Takes the file's write lock (blocking) before a write transaction, and
  // lets it go after; no-ops for a connection without one.
  void lock_writes();
  void unlock_writes();

  // Leaves the connection as a new borrower expects it: no transaction
  // open, no statement running.
  void tidy() noexcept;

  // The file as it is now (`st` from stat of its path), its header read
  // through SQLite's own handle; false when it cannot be read.
  bool observe(const struct stat& st, FileState* out) const;

 private:
  friend class Pool;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Cached {
    sqlite3_stmt* stmt;
    bool lent;
  };

  sqlite3* db_ = nullptr;
  std::string path_;
  FileState state_;
  pid_t owner_ = 0;
  std::shared_ptr<FileLock> lock_;
  std::unordered_map<std::string, Cached, Hash, std::equal_to<>> cache_;
};

class Pool;

// A connection lent to one caller; given back when the lease ends.  A lease
// may also own a connection of no pool, closed at its end.
class Lease {
 public:
  Lease() = default;
  Lease(Pool* pool, std::unique_ptr<Connection> connection)
      : pool_(pool), connection_(std::move(connection)) {}
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&& other) noexcept;
  ~Lease();

  Connection& operator*() const { return *connection_; }
  Connection* operator->() const { return connection_.get(); }

 private:
  Pool* pool_ = nullptr;
  std::unique_ptr<Connection> connection_;
};

class Pool {
 public:
  explicit Pool(Setup setup) : setup_(std::move(setup)) {}
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // A connection to the file at path for the caller alone: a kept one when
  // the file is unchanged, else a new one.  Never creates the file: throws
  // Error when it is missing or cannot be opened.  A pool serves one path at
  // a time; asking for another closes the connections of the first.
  Lease take(const std::string& path);

  // Closes every connection nobody is using (those in use are closed when
  // given back).
  void close_idle();

 private:
  friend class Lease;
  void give_back(std::unique_ptr<Connection> connection) noexcept;
  void forget_after_fork();

  Setup setup_;
  std::mutex mutex_;
  pid_t owner_ = 0;
  std::string path_;
  std::shared_ptr<FileLock> lock_;  // of the folder of the file it serves
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace sqlitepool

#endif  // SQLITEPOOL_POOL_H
