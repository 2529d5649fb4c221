// The staging of a system root keeps its state: a root is seeded from the
// fixture only when it has none, a kept root is checked before anything in
// it changes (an older build's root, a damaged or foreign store: refused
// with the way out, the files left as they were), a seeding cut short is
// done again, and --reset empties only a staged root.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "stack_kit.h"

namespace {

using namespace stack_test;
using std::chrono::milliseconds;

// Adds an event to the root's SEL; its record ID, which tells whether the
// SEL was kept or seeded anew.
int add_event(const fs::path &root) {
  cimom_test::Run r =
      cimom_test::run({(root / "usr/local/bin/bmcsim-sel").string(), "add",
                       R"({"sensor_type": "fan", "sensor_number": 15, "event_type": "0x01",
                           "data": ["0x52", "0x0E", "0x0F"]})"});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.status == 0 ? std::stoi(r.output) : -1;
}

void set_user_version(const fs::path &db_file, int version) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

bool checks_pass(const fs::path &root) {
  for (const char *tool : {"smashstore-seed", "bmcsim-seed"}) {
    cimom_test::Run r =
        cimom_test::run({"/usr/bin/env", "BMC_SYSROOT=" + root.string(),
                         (TestRoot::build_dir() / "bin" / tool).string(), "--check"});
    if (r.status != 0) return false;
  }
  return true;
}

TEST(Staging, AKeptRootKeepsItsStateAndIsCheckedFirst) {
  Folder root;
  cimom_test::Run first = stage(root.path());
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("state seeded from the fixture"), std::string::npos) << first.output;
  const int record = add_event(root.path());
  ASSERT_GT(record, 0);

  cimom_test::Run again = stage(root.path());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("state kept"), std::string::npos) << again.output;
  EXPECT_EQ(add_event(root.path()), record + 1)
      << "the event added before the staging is still in the SEL";

  const fs::path main_db = root.path() / "conf/smash/main.db";
  const fs::path bmc_db = root.path() / "conf/bmcsim/bmc.db";
  struct Case {
    const char *what;
    std::function<void()> spoil;
    const char *said;
  } cases[] = {
      {"a root of an older build, staged before roots were marked",
       [&] { fs::remove(root.path() / "var/lib/stack/seeded"); }, "staged by an older build"},
      {"a store of another build's format", [&] { set_user_version(main_db, 7); },
       "was made by another build (format 7"},
      {"a simulated BMC of an older schema", [&] { set_user_version(bmc_db, 2); },
       "was made by another build (schema 2"},
      {"a damaged store",
       [&] {
         std::fstream f(main_db, std::ios::in | std::ios::out | std::ios::binary);
         f << "garbage over the header";
       },
       "is damaged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cimom_test::Run reset = stage(root.path(), {"--reset"});
    ASSERT_EQ(reset.status, 0) << reset.output;
    c.spoil();
    const auto stamp = fs::last_write_time(main_db);
    const auto size = fs::file_size(main_db);
    cimom_test::Run refused = stage(root.path());
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find(c.said), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("./run.sh --reset"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("its files are left as they are"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(main_db), stamp) << "nothing re-seeded";
    EXPECT_EQ(fs::file_size(main_db), size);
  }
  cimom_test::Run reset = stage(root.path(), {"--reset"});
  ASSERT_EQ(reset.status, 0) << reset.output;
  EXPECT_NE(reset.output.find("state seeded from the fixture"), std::string::npos);
  EXPECT_TRUE(checks_pass(root.path()));
}

// Wherever a SIGTERM stops a staging, the next staging gives a sound root:
// a seeding that did not finish is done again, never used.
TEST(Staging, ASeedingCutShortIsDoneAgain) {
  {
    Folder root;
    ASSERT_EQ(stage(root.path()).status, 0);
    std::ofstream(root.path() / "var/lib/stack/seeding");
    std::ofstream(root.path() / "conf/smash/main.db", std::ios::trunc) << "half written";
    cimom_test::Run again = stage(root.path());
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("state seeded from the fixture"), std::string::npos);
    EXPECT_FALSE(fs::exists(root.path() / "var/lib/stack/seeding"));
    EXPECT_TRUE(checks_pass(root.path()));
  }
  // SIGTERM as the seeding begins, and a little later, while it writes.
  for (int delay_ms : {0, 300, 1000}) {
    SCOPED_TRACE(delay_ms);
    Folder root;
    std::vector<std::string> argv = {"/bin/sh",
                                     (TestRoot::source_dir() / "tools/stage-sysroot.sh").string(),
                                     TestRoot::build_dir().string(), root.path().string()};
    cimom_test::Process staging(argv);
    const fs::path seeding = root.path() / "var/lib/stack/seeding";
    for (int i = 0; i < 6000 && !fs::exists(seeding); ++i)
      std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(delay_ms));
    staging.stop(SIGTERM, std::chrono::seconds(60));
    cimom_test::Run next = stage(root.path());
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(checks_pass(root.path()));
    EXPECT_TRUE(fs::exists(root.path() / "var/lib/stack/seeded"));
  }
}

// Any folder name is carried, the root's and the build's alike (a space, a
// quote, a '|', a link on the way): every shell tool of the root parses and
// acts on that root, and the build's programs run through it.  A line break
// alone is refused, naming the path, before anything is made.
TEST(Staging, AnyFolderNameButALineBreakIsCarried) {
  Folder folder;
  const fs::path real = folder.path() / "a root's | folder";
  const fs::path root = folder.path() / "the link's | way";
  const fs::path build = folder.path() / "the build's | link";
  fs::create_directory(real);
  fs::create_directory_symlink(real, root);
  fs::create_directory_symlink(TestRoot::build_dir(), build);
  cimom_test::Run staged = stage(root, {}, build);
  ASSERT_EQ(staged.status, 0) << staged.output;

  for (const char *tool :
       {"bin/killall", "sbin/start-daemon", "etc/init.d/kvmhostd.sh", "usr/local/bin/clpshelld",
        "usr/local/bin/snmpd", "usr/local/bin/solbridge", "usr/local/bin/bmcsim-sel",
        "usr/libexec/daemon-lib.sh"}) {
    cimom_test::Run parsed = cimom_test::run({"/bin/sh", "-n", (root / tool).string()});
    EXPECT_EQ(parsed.status, 0) << tool << ": " << parsed.output;
  }
  cimom_test::Run none = cimom_test::run({(root / "bin/killall").string(), "nosuchd"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, "nosuchd: no process found\n");

  // A daemon started through the link is the root's: its ps lists it and
  // its killall stops it.
  const std::string init = (root / "etc/init.d/kvmhostd.sh").string();
  cimom_test::Run started = cimom_test::run({init, "start"});
  ASSERT_EQ(started.status, 0) << started.output << slurp(real / "var/log/kvmhostd.log");
  std::string ps;
  testing_support::run_program({(root / "bin/ps").string()}, &ps);
  EXPECT_NE(ps.find("/usr/local/bin/kvmhostd"), std::string::npos) << ps;
  EXPECT_EQ(cimom_test::run({init, "stop"}).status, 0);
  EXPECT_EQ(cimom_test::run({init, "status"}).status, 1) << "it no longer runs";
  EXPECT_GT(add_event(root), 0) << "the simulated BMC's tool runs on this root";

  const fs::path broken = folder.path() / "a line\nbreak";
  cimom_test::Run refused = stage(broken);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("a path with a line break cannot be used"), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find(broken.string()), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(broken));
}

TEST(Staging, ResetEmptiesOnlyAStagedRoot) {
  Folder folder;
  std::ofstream(folder.path() / "notes.txt") << "someone's own file\n";
  cimom_test::Run refused = stage(folder.path(), {"--reset"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("does not look like a staged system root"), std::string::npos)
      << refused.output;
  EXPECT_TRUE(fs::exists(folder.path() / "notes.txt"));

  // A staged root is emptied, all but the lock of the stack that resets it.
  Folder root;
  ASSERT_EQ(stage(root.path()).status, 0);
  std::ofstream(root.path() / ".stack.lock") << "the stack of run.sh pid 1\n";
  std::ofstream(root.path() / "conf/left-over") << "x";
  ASSERT_EQ(stage(root.path(), {"--reset"}).status, 0);
  EXPECT_FALSE(fs::exists(root.path() / "conf/left-over"));
  EXPECT_EQ(slurp(root.path() / ".stack.lock"), "the stack of run.sh pid 1\n");
}

}  // namespace
