// Kept SQLite connections (see sqlitepool/pool.h).

#include "sqlitepool/pool.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sqlitepool {
namespace {

// Statement texts a connection keeps; further texts get statements of their
// own.  The stand-ins' texts are fixed in their code, far fewer than this.
constexpr std::size_t kMaxCached = 256;

// Connections left behind by a fork: never closed in the child (their
// locks and files belong to the parent; see ~Connection), only freed.
std::vector<std::unique_ptr<Connection>>& left_to_parent() {
  static std::vector<std::unique_ptr<Connection>> list;
  return list;
}

}  // namespace

void configure_process() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Refused (SQLITE_MISUSE) when SQLite is already initialised: then the
    // process keeps what it has.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

// Compares bytes 0-23 and 44-91 and lets the file grow: a state saved at 8192 bytes accepts 12288
// now but not 4096. The test is not symmetric, so it is called on the older state.
bool FileState::still(const FileState& now) const {
  // Header bytes 24-43 and 92-99 are counters and page numbers that commits
  // and checkpoints change; the rest changes only when the file is remade.
  return same_file(now) && now.size >= size && std::memcmp(header, now.header, 24) == 0 &&
         std::memcmp(header + 44, now.header + 44, 48) == 0;
}

pid_t process_id() {
  static std::atomic<pid_t> pid{0};
  static std::once_flag once;
  std::call_once(once, [] {
    pid = ::getpid();
    pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
  });
  return pid.load(std::memory_order_relaxed);
}

FileLock::FileLock(const std::string& folder) {
  // A folder opens only for reading, which is enough for flock. O_CLOEXEC keeps a program started
  // by exec from inheriting the descriptor and with it the lock.
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw Error("open " + folder + ": " + std::strerror(errno));
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

// The mutex comes first because flock belongs to the open descriptor, which the threads share
// here: a second thread's flock would succeed at once instead of waiting. A wait broken by a
// signal is started again.
void FileLock::lock() {
  threads_.lock();
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Reverse order of lock(). With the mutex released first, another thread could enter, find its
// flock granted on the same descriptor, and then lose it to this LOCK_UN.
void FileLock::unlock() {
  ::flock(fd_, LOCK_UN);
  threads_.unlock();
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), lent_(std::exchange(other.lent_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    lent_ = std::exchange(other.lent_, nullptr);
  }
  return *this;
}

Statement::~Statement() { release(); }

// A cached statement stays prepared, and its flag is cleared last, after the reset and unbinding;
// one without a flag is finalized. The flag lives in the connection's cache, so a Statement must
// go before its Connection.
void Statement::release() noexcept {
  if (!stmt_) return;
  if (lent_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *lent_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  lent_ = nullptr;
}

Connection::Connection(const std::string& path, const Setup& setup, std::shared_ptr<FileLock> lock)
    : path_(path), owner_(process_id()), lock_(std::move(lock)) {
  configure_process();
  // NOMUTEX: a connection serves one thread at a time (the pool sees to it).
  if (sqlite3_open_v2(path.c_str(), &db_, setup.open_flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails; it carries the message and must still
    // be closed.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw Error("open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, setup.busy_timeout_ms);
  sqlite3_extended_result_codes(db_, 1);
  // A constructor that throws gets no destructor call, so each failure from here on frees the
  // statements that on_open may have cached, then the handle.
  try {
    if (setup.wal) {
      lock_writes();
      const int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
      unlock_writes();
      if (rc != SQLITE_OK) throw Error("open " + path + ": " + sqlite3_errmsg(db_));
    }
    if (setup.on_open) setup.on_open(*this);
  } catch (...) {
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
  // The state is taken after the WAL switch and on_open, since both may change the file. The
  // switch alone can rewrite header bytes 18 and 19, which still() compares, so an earlier copy
  // could make the connection look stale at its first reuse.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !observe(st, &state_)) {
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw Error("open " + path + ": the file cannot be read");
  }
}

bool Connection::observe(const struct stat& st, FileState* out) const {
  *out = FileState{st.st_dev, st.st_ino, st.st_size, {}};
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return false;
  // A short read (a file cut below its header) leaves the rest zeroed.
  const int rc = file->pMethods->xRead(file, out->header, sizeof out->header, 0);
  return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

Connection::~Connection() {
  if (owner_ != process_id()) return;  // the parent's, after a fork
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close_v2(db_);
}

Statement Connection::prepare(std::string_view sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.lent) {
    found->second.lent = true;
    return Statement(found->second.stmt, &found->second.lent);
  }
  // A text is cached only when it is new and there is room. A text already lent out gets an extra
  // statement without a flag, as does a new text once 256 are kept.
  const bool keep = found == cache_.end() && cache_.size() < kMaxCached;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                         keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw Error(std::string("prepare: ") + sqlite3_errmsg(db_));
  }
  if (!stmt) throw Error("prepare: no statement in the text");
  if (!keep) return Statement(stmt, nullptr);
  // The map's nodes stay in place when it grows, so the pointer to the flag stays valid as further
  // texts are added.
  auto [at, added] = cache_.emplace(std::string(sql), Cached{stmt, true});
  return Statement(stmt, &at->second.lent);
}

void Connection::lock_writes() {
  if (lock_) lock_->lock();
}

void Connection::unlock_writes() {
  if (lock_) lock_->unlock();
}

void Connection::tidy() noexcept {
  if (!db_) return;
  // Statements are reset before the rollback, as one still being stepped keeps its read open.
  // Autocommit being off means that a BEGIN was neither committed nor rolled back.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
    sqlite3_reset(s);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    if (pool_ && connection_) pool_->give_back(std::move(connection_));
    pool_ = std::exchange(other.pool_, nullptr);
    connection_ = std::move(other.connection_);
  }
  return *this;
}

Lease::~Lease() {
  if (pool_ && connection_) pool_->give_back(std::move(connection_));
}

Pool::~Pool() { close_idle(); }

void Pool::forget_after_fork() {
  for (auto& c : idle_) left_to_parent().push_back(std::move(c));
  idle_.clear();
  // The inherited descriptor shares its flock with the parent, so the pool lets go of it; take()
  // then opens the folder anew.
  lock_.reset();
  path_.clear();
  owner_ = process_id();
}

Lease Pool::take(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw Error(path + ": no such database file");
  std::unique_ptr<Connection> found;
  std::vector<std::unique_ptr<Connection>> stale;  // closed outside the mutex
  std::shared_ptr<FileLock> lock;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (owner_ != process_id()) forget_after_fork();
    // A change of path makes a new FileLock even within the same folder; give_back relies on that.
    if (path != path_ || !lock_) {
      stale = std::move(idle_);
      idle_.clear();
      const std::size_t slash = path.find_last_of('/');
      lock_ = std::make_shared<FileLock>(slash == std::string::npos ? "."
                                         : slash == 0               ? "/"
                                                                    : path.substr(0, slash));
      path_ = path;
    }
    // Connections that saw the file otherwise than it is now are closed.
    while (!found && !idle_.empty()) {
      std::unique_ptr<Connection> c = std::move(idle_.back());
      idle_.pop_back();
      FileState now;
      if (c->observe(st, &now) && c->state_.still(now))
        found = std::move(c);
      else
        stale.push_back(std::move(c));
    }
    lock = lock_;
  }
  stale.clear();
  if (!found) found = std::make_unique<Connection>(path, setup_, std::move(lock));
  return Lease(this, std::move(found));
}

void Pool::give_back(std::unique_ptr<Connection> connection) noexcept {
  connection->tidy();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // The lock pointer tells which path the connection was opened for. After a switch to another
    // path and back, a connection from the first period holds a different FileLock and is closed,
    // though its path matches.
    if (owner_ == process_id() && connection->owner_ == owner_ && connection->lock_ == lock_ &&
        idle_.size() < setup_.max_idle) {
      idle_.push_back(std::move(connection));
      return;
    }
  }
  // Closed outside the mutex (a close may checkpoint).
  connection.reset();
}

void Pool::close_idle() {
  // Declared outside the inner block, so that the connections are destroyed after the mutex is
  // released.
  std::vector<std::unique_ptr<Connection>> closing;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closing = std::move(idle_);
    idle_.clear();
  }
}

}  // namespace sqlitepool
