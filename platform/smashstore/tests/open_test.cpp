// Opening stores: where they are made, stores that cannot be opened, bad
// arguments, and several threads using the stores at once.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store_root.h"

namespace smashstore_test {
namespace {

namespace fs = std::filesystem;
using StoreOpenTest = StoreRoot;

unsigned mode_of(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(StoreOpenTest, StoresAreMadePrivateUnderTheRoot) {
  for (auto [open, file] :
       {std::pair{&db_init, "conf/smash/main.db"}, std::pair{&tmp_db_init, "tmp/cimstore/tmp.db"},
        std::pair{&smash_db_init, "conf/smash/smash.db"}}) {
    DBHandle h = nullptr;
    ASSERT_EQ(open(&h), 0) << file;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(db_close(h), 0);
    EXPECT_EQ(mode_of(root_ / file), 0600u) << file;
    EXPECT_EQ(mode_of((root_ / file).parent_path()), 0700u) << file;
  }
}

// Each case spoils the root in its own way; the main store then cannot be
// opened and says so, and the temporary store is unaffected.  A missing or
// emptied store is not made anew: only the seeding makes the main store.
TEST_F(StoreOpenTest, UnopenableStoresAnswerNonZero) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"the store file is missing", [](const fs::path&) {}},
      {"the store file is empty",
       [](const fs::path& r) {
         fs::create_directories(r / "conf/smash");
         std::ofstream(r / "conf/smash/main.db");
       }},
      {"the root's /conf is a file", [](const fs::path& r) { std::ofstream(r / "conf") << "x"; }},
      {"the store's folder is a file",
       [](const fs::path& r) {
         fs::create_directories(r / "conf");
         std::ofstream(r / "conf/smash") << "x";
       }},
      {"the store file is a folder",
       [](const fs::path& r) { fs::create_directories(r / "conf/smash/main.db"); }},
      {"the store file is not a database",
       [](const fs::path& r) {
         fs::create_directories(r / "conf/smash");
         std::ofstream(r / "conf/smash/main.db") << std::string(4096, 'g');
       }},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    c.spoil(root_);
    DBHandle h = reinterpret_cast<DBHandle>(0x1);
    EXPECT_NE(db_init(&h), 0) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
    if (std::string(c.what) == "the store file is missing") {
      EXPECT_FALSE(fs::exists(root_ / "conf/smash/main.db")) << "a failed open makes no file";
    }
    Handle smash;
    EXPECT_NE(smash_db_init(smash.out()), 0) << c.what << ": the SMASH store is not made either";
    Handle tmp;
    EXPECT_EQ(tmp_db_init(tmp.out()), 0) << c.what << ": the temporary store is made on use";
  }
}

// The temporary store's folder lies in /tmp, where any user may make a
// folder of its name first, with a store of forged jobs in it, or a link
// to one: what is not this user's private folder is refused with a line
// on standard error, and nothing in it is opened.  Once it is gone the
// store is made as usual.
TEST_F(StoreOpenTest, PlantedTemporaryStoreFolderIsRefused) {
  const fs::path folder = root_ / "tmp/cimstore", forged = root_ / "tmp/forged";
  const auto forge = [&](const fs::path& at) {
    fs::create_directories(at);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((at / "tmp.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE forged (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* logged;
    bool needs_root = false;  // to give the folder away
  } cases[] = {
      {"a folder open to every user",
       [&] {
         forge(folder);
         fs::permissions(folder, fs::perms::all);
       },
       "a folder open to other users"},
      {"a link to a folder elsewhere",
       [&] {
         forge(forged);
         fs::permissions(forged, fs::perms::owner_all);
         fs::create_directory_symlink(forged, folder);
       },
       "a symbolic link"},
      {"a folder of another user",
       [&] {
         forge(folder);
         fs::permissions(folder, fs::perms::owner_all);
         ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
       },
       "a folder of another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    fs::remove_all(folder);
    fs::remove_all(forged);
    c.plant();
    testing::internal::CaptureStderr();
    DBHandle h = nullptr;
    EXPECT_NE(tmp_db_init(&h), 0);
    EXPECT_EQ(h, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("refused " + folder.string() + ": " + c.logged), std::string::npos) << log;
  }
  fs::remove_all(folder);
  Handle h;
  EXPECT_EQ(tmp_db_init(h.out()), 0);
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(StoreOpenTest, UnwritableFolderAnswersNonZero) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  fs::create_directories(root_ / "conf");
  fs::permissions(root_ / "conf", fs::perms::owner_read | fs::perms::owner_exec);
  DBHandle h = nullptr;
  EXPECT_NE(db_init(&h), 0);
  EXPECT_EQ(h, nullptr);
  fs::permissions(root_ / "conf", fs::perms::owner_all);
}

TEST_F(StoreOpenTest, MissingArgumentsAreRefused) {
  EXPECT_NE(db_init(nullptr), 0);
  EXPECT_NE(tmp_db_init(nullptr), 0);
  EXPECT_NE(db_close(nullptr), 0);

  device* d = reinterpret_cast<device*>(0x1);
  EXPECT_NE(db_get_device_bytype(nullptr, 1, &d), 0);
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(db_set_device(nullptr, nullptr), 0);

  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  int count = 0;
  error_info* rows = nullptr;
  EXPECT_NE(db_get_all_error_info(h.get(), nullptr, &rows), 0);
  EXPECT_NE(db_get_all_error_info(h.get(), &count, nullptr), 0);
  EXPECT_NE(db_get_error_info(h.get(), nullptr, &rows), 0);
  EXPECT_NE(db_set_error_info(h.get(), nullptr), 0);

  concretejob job{};
  char id[64];
  EXPECT_NE(db_set_concretejob(h.get(), &job, nullptr), 0) << "no room for the InstanceID";
  EXPECT_NE(db_set_concretejob(h.get(), nullptr, id), 0);
  ASSERT_EQ(db_set_concretejob(h.get(), &job, id), 0);
  EXPECT_NE(db_modify_concretejob(h.get(), id, nullptr, "2", 0, 4), 0);
  EXPECT_NE(db_modify_concretejob(h.get(), nullptr, "Running", "2", 0, 4), 0);
  EXPECT_NE(db_delete_concretejob(h.get(), nullptr), 0);

  concretejob* jobs = nullptr;
  ASSERT_EQ(db_get_all_concretejob(h.get(), &jobs, &count), 0);
  Owned<concretejob> all(jobs);
  EXPECT_EQ(count, 1) << "only the job with a buffer was stored";
  EXPECT_STREQ(all->job_status, "") << "the refused modification changed nothing";
}

// Two threads open the temporary store, which does not exist yet, and work
// on their own jobs, as the object manager's threads do.
TEST_F(StoreOpenTest, ThreadsShareTheStores) {
  constexpr int kRounds = 40;
  std::atomic<int> failures{0};
  std::vector<std::string> ids[2];
  auto work = [&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      DBHandle h = nullptr;
      if (tmp_db_init(&h) != 0) {
        ++failures;
        continue;
      }
      concretejob job{};
      std::snprintf(job.instance_id, sizeof job.instance_id, "Thread%d", t);
      char id[64];
      concretejob* row = nullptr;
      if (db_set_concretejob(h, &job, id) != 0 ||
          db_modify_concretejob(h, id, "Completed", "17,2", 100, 7) != 0 ||
          db_get_concretejob(h, id, &row) != 0 || row->job_state != 7)
        ++failures;
      else
        ids[t].push_back(id);
      std::free(row);
      if (db_close(h) != 0) ++failures;
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);

  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  concretejob* rows = nullptr;
  int count = 0;
  ASSERT_EQ(db_get_all_concretejob(h.get(), &rows, &count), 0);
  Owned<concretejob> all(rows);
  EXPECT_EQ(count, 2 * kRounds);
  std::set<std::string> unique(ids[0].begin(), ids[0].end());
  unique.insert(ids[1].begin(), ids[1].end());
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(2 * kRounds));
}

// A writer waits for another process's write lock instead of failing.
TEST_F(StoreOpenTest, WritersWaitForTheWriteLock) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  std::promise<void> locked;
  std::atomic<bool> committing{false};
  std::thread other([&] {
    sqlite3* db = nullptr;
    sqlite3_open((root_ / "conf/smash/main.db").c_str(), &db);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    committing = true;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  locked.get_future().wait();
  device d{};
  d.type = 1;
  EXPECT_EQ(db_set_device(h.get(), &d), 0);
  EXPECT_TRUE(committing.load()) << "written while the other held the lock";
  other.join();
}

}  // namespace
}  // namespace smashstore_test
