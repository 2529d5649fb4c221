// Kept connections: reused while their file stays the same, renewed when it
// is replaced, damaged or gone; statements kept per connection; writers of
// threads and processes waiting for each other without polling; a forked
// child never touching its parent's connections.

#include "sqlitepool/pool.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_root.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A database file with one table t(v) holding `value`.
void make_database(const fs::path& path, int value) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql = "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES(" +
                    std::to_string(value) + ");";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

long long value_of(sqlitepool::Connection& c, const char* sql = "SELECT v FROM t") {
  sqlitepool::Statement s = c.prepare(sql);
  if (sqlite3_step(s.get()) != SQLITE_ROW) throw sqlitepool::Error(sqlite3_errmsg(c.db()));
  return sqlite3_column_int64(s.get(), 0);
}

class PoolTest : public ::testing::Test {
 protected:
  testing_support::TestRoot root_;
  fs::path file_ = root_.path() / "conf/state.db";
  sqlitepool::Pool pool_{sqlitepool::Setup{}};
};

TEST_F(PoolTest, AConnectionAndItsStatementsAreKeptWhileTheFileStaysTheSame) {
  make_database(file_, 1);
  sqlite3* first = nullptr;
  sqlite3_stmt* statement = nullptr;
  {
    sqlitepool::Lease lease = pool_.take(file_);
    first = lease->db();
    sqlitepool::Statement s = lease->prepare("SELECT v FROM t");
    statement = s.get();
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    // The same text while the first is still running: a statement of its own.
    sqlitepool::Statement inner = lease->prepare("SELECT v FROM t");
    EXPECT_NE(inner.get(), statement);
    EXPECT_EQ(sqlite3_step(inner.get()), SQLITE_ROW);
  }
  sqlitepool::Lease again = pool_.take(file_);
  EXPECT_EQ(again->db(), first);
  sqlitepool::Statement s = again->prepare("SELECT v FROM t");
  EXPECT_EQ(s.get(), statement) << "prepared once, reset when given back";
  EXPECT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s.get(), 0), 1);
  EXPECT_THROW(again->prepare("SELECT nothing FROM nowhere"), sqlitepool::Error);
}

// Whatever happened to the file, the next borrower sees it as it is now.
TEST_F(PoolTest, AChangedFileGetsAFreshConnection) {
  make_database(file_, 1);
  auto kept = [&] {
    sqlitepool::Lease lease = pool_.take(file_);
    EXPECT_EQ(value_of(*lease), 1);
  };
  {
    SCOPED_TRACE("replaced by another file");
    kept();
    make_database(root_.path() / "other.db", 2);
    fs::rename(root_.path() / "other.db", file_);
    sqlitepool::Lease lease = pool_.take(file_);
    EXPECT_EQ(value_of(*lease), 2);
  }
  {
    SCOPED_TRACE("damaged in place");
    {
      std::fstream out(file_, std::ios::in | std::ios::out | std::ios::binary);
      out << std::string(100, 'Z');  // the header, and more
    }
    EXPECT_THROW(
        {
          sqlitepool::Lease lease = pool_.take(file_);
          value_of(*lease);
        },
        sqlitepool::Error);
  }
  {
    SCOPED_TRACE("gone");
    fs::remove(file_);
    EXPECT_THROW(pool_.take(file_), sqlitepool::Error);
    EXPECT_FALSE(fs::exists(file_)) << "a pool never creates the file";
  }
  {
    SCOPED_TRACE("another path");
    fs::path other = root_.path() / "tmp/other.db";
    make_database(other, 3);
    sqlitepool::Lease lease = pool_.take(other);
    EXPECT_EQ(value_of(*lease), 3);
  }
}

TEST_F(PoolTest, ARefusedFileIsNotLent) {
  make_database(file_, 1);
  sqlitepool::Pool strict(sqlitepool::Setup{
      .on_open = [](sqlitepool::Connection&) { throw sqlitepool::Error("not this one"); }});
  try {
    strict.take(file_);
    ADD_FAILURE() << "lent";
  } catch (const sqlitepool::Error& e) {
    EXPECT_STREQ(e.what(), "not this one");
  }
}

// The lock of one file: a second writer, thread or process, waits until the
// first lets go, and gets it at once then.
TEST_F(PoolTest, WritersWaitForEachOther) {
  make_database(file_, 1);
  {
    SCOPED_TRACE("threads");
    sqlitepool::Lease a = pool_.take(file_);
    sqlitepool::Lease b = pool_.take(file_);
    a->lock_writes();
    std::atomic<bool> got{false};
    std::thread other([&] {
      b->lock_writes();
      got = true;
      b->unlock_writes();
    });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(got.load());
    a->unlock_writes();
    other.join();
    EXPECT_TRUE(got.load());
  }
  {
    SCOPED_TRACE("processes");
    // The child says when it holds the lock and, just before it lets go,
    // that it is letting go: the parent's lock must come after that.
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sqlitepool::Lease lease = pool_.take(file_);
      lease->lock_writes();
      if (write(told[1], "L", 1) != 1) _exit(2);
      std::this_thread::sleep_for(milliseconds(300));
      if (write(told[1], "U", 1) != 1) _exit(2);
      lease->unlock_writes();
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(told[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    sqlitepool::Lease lease = pool_.take(file_);
    lease->lock_writes();
    pollfd letting_go{told[0], POLLIN, 0};
    EXPECT_EQ(poll(&letting_go, 1, 0), 1) << "locked while the child held the lock";
    lease->unlock_writes();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(told[0]);
    close(told[1]);
  }
}

TEST_F(PoolTest, AForkedChildOpensItsOwnConnection) {
  make_database(file_, 1);
  sqlite3* parents = nullptr;
  {
    sqlitepool::Lease lease = pool_.take(file_);
    parents = lease->db();
  }
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlitepool::Lease lease = pool_.take(file_);
    char verdict = lease->db() != parents && value_of(*lease) == 1 ? 'y' : 'n';
    _exit(write(report[1], &verdict, 1) == 1 ? 0 : 1);
  }
  char verdict = 0;
  ASSERT_EQ(read(report[0], &verdict, 1), 1);
  EXPECT_EQ(verdict, 'y');
  waitpid(child, nullptr, 0);
  close(report[0]);
  close(report[1]);
  sqlitepool::Lease lease = pool_.take(file_);
  EXPECT_EQ(lease->db(), parents) << "the parent's connection is still its own";
}

}  // namespace
