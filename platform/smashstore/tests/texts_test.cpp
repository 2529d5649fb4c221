// Texts never overrun their fields: what is written is read only up to the
// field's width, what is read is cut to width-1 characters and terminated.
// The records here are exactly as large as their type, so that the sanitizer
// build reports any read or write beyond them.

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "store_root.h"

namespace smashstore_test {
namespace {

using StoreTextsTest = StoreRoot;

// A record of type T filled with 'x' throughout: no text has a NUL.
template <typename T>
Owned<T> unterminated() {
  Owned<T> r(static_cast<T*>(std::malloc(sizeof(T))));
  std::memset(r.get(), 'x', sizeof(T));
  return r;
}

constexpr std::int32_t kXs = 0x78787878;  // four 'x' bytes read as an int32

TEST_F(StoreTextsTest, UnterminatedTextsAreCutOnWrite) {
  Handle main, tmp;
  ASSERT_EQ(db_init(main.out()), 0);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);

  Owned<device> d = unterminated<device>();
  ASSERT_EQ(db_set_device(main.get(), d.get()), 0);
  device* drow = nullptr;
  ASSERT_EQ(db_get_device_bytype(main.get(), kXs, &drow), 0);
  Owned<device> dgot(drow);
  EXPECT_EQ(std::string(dgot->name), std::string(255, 'x'));
  EXPECT_EQ(std::string(dgot->identifier), std::string(255, 'x'));
  EXPECT_EQ(dgot->requested_state, kXs);

  Owned<error_info> e = unterminated<error_info>();
  ASSERT_EQ(db_set_error_info(tmp.get(), e.get()), 0);
  error_info* erow = nullptr;
  ASSERT_EQ(db_get_error_info(tmp.get(), std::string(255, 'x').c_str(), &erow), 0);
  Owned<error_info> egot(erow);
  EXPECT_EQ(std::string(egot->error_source), std::string(255, 'x'));
  EXPECT_EQ(egot->cim_status_code, kXs);

  Owned<concretejob> j = unterminated<concretejob>();
  char id[64];
  ASSERT_EQ(db_set_concretejob(tmp.get(), j.get(), id), 0);
  EXPECT_EQ(std::string(id), std::string(61, 'x') + ":1");
  concretejob* jrow = nullptr;
  ASSERT_EQ(db_get_concretejob(tmp.get(), id, &jrow), 0);
  Owned<concretejob> jgot(jrow);
  EXPECT_EQ(std::string(jgot->job_status), std::string(63, 'x'));
  EXPECT_EQ(std::string(jgot->operational_status), std::string(255, 'x'));
  EXPECT_EQ(jgot->percent_complete, kXs);
  EXPECT_EQ(jgot->reserved[0], 0) << "reserved bytes are not stored";

  // Texts given to a modification are cut the same way.
  std::string long_status(300, 's');
  ASSERT_EQ(db_modify_concretejob(tmp.get(), id, long_status.c_str(), long_status.c_str(), 1, 7),
            0);
  ASSERT_EQ(db_get_concretejob(tmp.get(), id, &jrow), 0);
  jgot.reset(jrow);
  EXPECT_EQ(std::string(jgot->job_status), std::string(63, 's'));
  EXPECT_EQ(std::string(jgot->operational_status), std::string(255, 's'));
}

// Rows that another writer put in the file with texts longer than the
// fields are handed out cut.
TEST_F(StoreTextsTest, OverlongTextsInTheFileAreCutOnRead) {
  {
    Handle tmp;
    ASSERT_EQ(tmp_db_init(tmp.out()), 0);  // creates the file and its tables
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ / "tmp/cimstore/tmp.db").c_str(), &db), SQLITE_OK);
  std::string source(600, 'y');
  std::string sql = "INSERT INTO error_info (error_source, cim_status_code) VALUES ('" + source +
                    "', 5); INSERT INTO concretejob (instance_id, job_status) VALUES ('" +
                    std::string(100, 'i') + "', '" + std::string(1000, 'z') + "')";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  Handle tmp;
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  error_info* erow = nullptr;
  ASSERT_EQ(db_get_error_info(tmp.get(), source.c_str(), &erow), 0) << "found by its whole key";
  Owned<error_info> e(erow);
  EXPECT_EQ(std::string(e->error_source), std::string(255, 'y'));
  EXPECT_EQ(e->cim_status_code, 5);
  EXPECT_NE(db_get_error_info(tmp.get(), std::string(255, 'y').c_str(), &erow), 0)
      << "a cut key is another key";

  concretejob* jobs = nullptr;
  int count = 0;
  ASSERT_EQ(db_get_all_concretejob(tmp.get(), &jobs, &count), 0);
  Owned<concretejob> all(jobs);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(all->instance_id), std::string(63, 'i'));
  EXPECT_EQ(std::string(all->job_status), std::string(63, 'z'));
  EXPECT_EQ(all->job_state, 0) << "a column never written reads as zero";
}

}  // namespace
}  // namespace smashstore_test
