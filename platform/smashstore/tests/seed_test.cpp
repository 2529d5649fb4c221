// Seeding the stores from fixtures: the default server, replacement of what
// was there, refused fixtures that leave the stores alone, and the program.

#include "smashstore/seed.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store_root.h"

namespace smashstore_test {
namespace {

using StoreSeedTest = StoreRoot;

// Seeds the default fixture and reads it through the calls of all three stores: both devices with
// an identifier, a session without user name or password, and no jobs or errors. A change to the
// fixture that breaks one of these fails here.
TEST_F(StoreSeedTest, DefaultServer) {
  ASSERT_EQ(smashstore::seed(SMASHSTORE_DEFAULT_FIXTURE), "");
  Handle main, tmp, smash;
  ASSERT_EQ(db_init(main.out()), 0);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  ASSERT_EQ(smash_db_init(smash.out()), 0);

  for (int type : {1, 2}) {
    device* row = nullptr;
    ASSERT_EQ(db_get_device_bytype(main.get(), type, &row), 0) << type;
    Owned<device> d(row);
    EXPECT_STRNE(d->identifier, "") << type;
  }
  ipmi_session_info* info = nullptr;
  ASSERT_EQ(db_get_ipmi_session_info(main.get(), &info), 0);
  Owned<ipmi_session_info> session(info);
  // The BMC's local session: no client credentials that an account change
  // could break.
  EXPECT_STREQ(session->user_name, "");
  EXPECT_STREQ(session->password, "");
  // The level is stored as text; base 0 lets strtol accept both "4" and "0x04" as 4.
  EXPECT_EQ(std::strtol(session->number_d, nullptr, 0), 4) << "administrator privilege";

  concretejob* jobs = nullptr;
  int count = -1;
  // An empty table gives a null pointer, so there is no row to take into an Owned.
  ASSERT_EQ(db_get_all_concretejob(tmp.get(), &jobs, &count), 0);
  EXPECT_EQ(count, 0);
  error_info* errors = nullptr;
  ASSERT_EQ(db_get_all_error_info(tmp.get(), &count, &errors), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(StoreSeedTest, SeedingReplacesEveryStore) {
  {
    // The inner block ends this handle's life before the stores are seeded.
    Handle tmp;
    ASSERT_EQ(tmp_db_init(tmp.out()), 0);
    concretejob job{};
    char id[64];
    ASSERT_EQ(db_set_concretejob(tmp.get(), &job, id), 0);
  }
  // Neither fixture mentions the tmp store, yet the job stored above must be gone at the end:
  // seeding also empties the stores a fixture leaves out.
  ASSERT_EQ(seed_text(R"({"main": {"device": [{"type": 1, "identifier": "a"}]}})"), "");
  ASSERT_EQ(seed_text(R"({"main": {"device": [{"type": 2, "identifier": "b"}]}})"), "");
  Handle main, tmp;
  ASSERT_EQ(db_init(main.out()), 0);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  device* row = nullptr;
  // The second fixture has only type 2. Finding type 1 would mean that the rows were added to the
  // old ones instead of replacing them.
  EXPECT_NE(db_get_device_bytype(main.get(), 1, &row), 0) << "the first seeding is gone";
  ASSERT_EQ(db_get_device_bytype(main.get(), 2, &row), 0);
  EXPECT_STREQ(Owned<device>(row)->identifier, "b");
  concretejob* jobs = nullptr;
  int count = -1;
  ASSERT_EQ(db_get_all_concretejob(tmp.get(), &jobs, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(StoreSeedTest, FaultyFixturesAreRefusedWithoutTouchingTheStores) {
  // The row that has to survive. Every refused fixture below runs against this store, and the last
  // lines of the test read it again.
  ASSERT_EQ(seed_text(R"({"main": {"device": [{"type": 1, "identifier": "kept"}]}})"), "");
  struct Case {
    const char* fixture;
    const char* reason;
  };
  // One character more than the 255 that the field accepts.
  const std::string overlong = std::string(256, 'i');
  // Ordered from the outside in: the JSON itself, the store, the kind, the row, the field and its
  // value. The numbers lie just past their limits: 65536 and -1 for a port of 0 to 65535, and
  // 2147483648 for a 32-bit signed integer.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "expected an object of stores"},
      {R"({"disk": {}})", "no such store"},
      {R"({"main": []})", "expected an object of kinds"},
      {R"({"main": {"devices": []}})", "no such kind"},
      {R"({"main": {"concretejob": []}})", "lives in the tmp store"},
      {R"({"main": {"device": {}}})", "expected a list of rows"},
      {R"({"main": {"device": [1]}})", "expected an object"},
      {R"({"main": {"device": [{"typ": 1}]}})", "no field \"typ\""},
      {R"({"main": {"device": [{"type": "1"}]}})", "main.device[0].type: expected an integer"},
      {R"({"main": {"device": [{"identifier": 32}]}})", "expected a text"},
      {R"({"main": {"ipmi_session_info": [{"port": 65536}]}})", "out of range"},
      {R"({"main": {"ipmi_session_info": [{"port": -1}]}})", "out of range"},
      {R"({"main": {"device": [{"type": 2147483648}]}})", "out of range"},
      {R"({"main": {"device": [{"name": "a\u0000b"}]}})", "NUL"},
  };
  for (const Case& c : cases) {
    // The error is searched for the reason rather than compared with it, since the message may
    // also give the place, as in "main.device[0].type".
    std::string error = seed_text(c.fixture);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.fixture << " gave: " << error;
  }
  // Kept out of the table because its text is put together at run time, while the table holds
  // plain literals.
  std::string error = seed_text(R"({"main": {"device": [{"identifier": ")" + overlong + R"("}]}})");
  EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;
  EXPECT_NE(smashstore::seed((root_ / "missing.json").string()).find("cannot be read"),
            std::string::npos);

  Handle main;
  ASSERT_EQ(db_init(main.out()), 0);
  device* row = nullptr;
  ASSERT_EQ(db_get_device_bytype(main.get(), 1, &row), 0);
  EXPECT_STREQ(Owned<device>(row)->identifier, "kept");
}

TEST_F(StoreSeedTest, NoRootNoSeeding) {
  // The fixture does not exist either, so nothing could be written even if
  // the refusal failed.
  ::unsetenv("BMC_SYSROOT");
  // A missing fixture alone is reported as "cannot be read". Here the message must name the
  // variable instead, so the missing root has to be noticed as well.
  std::string error = smashstore::seed((root_ / "missing.json").string());
  EXPECT_NE(error.find("BMC_SYSROOT"), std::string::npos) << error;
}

// Checks the exit codes that scripts can rely on: 2 without an argument, 1 when the seeding fails
// and 0 when it is done.
TEST_F(StoreSeedTest, SeedProgram) {
  auto run = [](const std::string& args) {
    // system() returns a wait status and not the exit code, so it has to be unpacked; a program
    // that did not exit normally gives -1, which matches none of the expected codes.
    int status =
        std::system((std::string(SMASHSTORE_SEED_PROGRAM) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run(""), 2);
  // The single quotes keep the shell from splitting a path that has spaces in it.
  EXPECT_EQ(run("'" + (root_ / "missing.json").string() + "'"), 1);
  ASSERT_EQ(run(std::string("'") + SMASHSTORE_DEFAULT_FIXTURE + "'"), 0);
  Handle main;
  ASSERT_EQ(db_init(main.out()), 0);
  device* row = nullptr;
  EXPECT_EQ(db_get_device_bytype(main.get(), 1, &row), 0);
  // Released by hand; freeing a null pointer does nothing, so this also holds when the lookup
  // above has failed.
  std::free(row);
}

}  // namespace
}  // namespace smashstore_test

namespace smashstore_test {
namespace {

// A kept root's stores are checked before the stack uses them again: a
// store that is gone, damaged or of another build's format is named with
// what is wrong, and the check changes nothing.
TEST_F(StoreSeedTest, CheckNamesWhatIsWrongWithAKeptStore) {
  char error[512];
  ASSERT_EQ(smashstore::seed(SMASHSTORE_DEFAULT_FIXTURE), "");
  // The check must accept a freshly seeded root; otherwise the failures expected below would prove
  // nothing.
  EXPECT_EQ(smashstore_check_stores(error, sizeof error), 0) << error;

  const std::string main = (root_ / "conf/smash/main.db").string();
  // Changes the store through a connection of its own, behind the library's back. The ASSERT only
  // leaves this lambda, not the test that calls it.
  auto with_sqlite = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(main.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  // A file of its own: the fixture's connections keep the old one and its
  // write-ahead log, which would hide damage made in place.
  auto damage = [&] {
    { std::ofstream(main + ".garbage", std::ios::binary) << std::string(8192, '\x5A'); }
    // Renaming puts a new file under the old name, while connections that are still open go on
    // using the file they had.
    std::filesystem::rename(main + ".garbage", main);
    // The side files belong to the replaced database. Removing one that does not exist is no error
    // here: the call just returns false.
    std::filesystem::remove(main + "-wal");
    std::filesystem::remove(main + "-shm");
  };
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* said;
  } cases[] = {
      {"older build", [&] { with_sqlite("PRAGMA user_version = 7"); }, "made by another build"},
      {"no format", [&] { with_sqlite("PRAGMA user_version = 0"); }, "made by another build"},
      {"damaged", damage, "is damaged"},
      {"removed", [&] { std::filesystem::remove(main); }, "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seeded afresh for each case, so that a fault does not carry over into the next. It also
    // shows that seeding succeeds over a store with a foreign version number or with garbage in
    // it.
    ASSERT_EQ(smashstore::seed(SMASHSTORE_DEFAULT_FIXTURE), "");
    c.spoil();
    // Taken after the spoiling, with 0 standing for a store that is gone, and compared again after
    // the check.
    const auto size = std::filesystem::exists(main) ? std::filesystem::file_size(main) : 0;
    EXPECT_NE(smashstore_check_stores(error, sizeof error), 0);
    // The message must carry the full path, so that the reader learns which of the stores is at
    // fault.
    EXPECT_NE(std::string(error).find(main), std::string::npos) << error;
    EXPECT_NE(std::string(error).find(c.said), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::exists(main) ? std::filesystem::file_size(main) : 0, size)
        << "the store is kept as it was found";
  }
}

}  // namespace
}  // namespace smashstore_test
