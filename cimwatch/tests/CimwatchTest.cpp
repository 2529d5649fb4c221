// The change watcher against real files in a temporary system root: the
// list file's lines, callbacks on a change, a removal and a return, the
// delays, and the watcher's life from init to release.  The watcher's waits
// go through a sleep hook that counts them and passes each in a twentieth
// of its time: the tests tell how long it waited by that count, not by a
// clock, and a second of polling takes 50 ms.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bmc/sleep.h"
#include "cimwatch.h"
#include "test_root.h"
#include "test_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::scaled;
constexpr double kScale = 0.05;

// What the watcher has waited so far, in microseconds of its own time.
std::atomic<unsigned long long> g_waited{0};

void count_wait(unsigned long microseconds) {
  g_waited += microseconds;
  std::this_thread::sleep_for(std::chrono::microseconds(
      static_cast<long long>(static_cast<double>(microseconds) * kScale)));
}

struct Call {
  std::string name;
  int reserved;
  int32_t when;
  unsigned long long waited;  // g_waited when the call came
};

// Callbacks as the watcher thread makes them.
std::mutex g_mutex;
std::condition_variable g_called;
std::vector<Call> g_calls;

// The callback of an item named "gate" holds the watcher thread until the
// test opens the gate, so the test can change several files within one scan.
bool g_gate_closed = false;

void record(WatchEntry *entry, int reserved, CimnEvent *event) {
  std::unique_lock lock(g_mutex);
  g_calls.push_back({entry->name, reserved, event->words[4], g_waited.load()});
  g_called.notify_all();
  if (std::string(entry->name) == "gate")
    g_called.wait_for(lock, scaled(std::chrono::seconds(10)), [] { return !g_gate_closed; });
}

void open_gate() {
  std::lock_guard lock(g_mutex);
  g_gate_closed = false;
  g_called.notify_all();
}

class CimwatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmc_set_sleep_hook(count_wait);
    std::lock_guard lock(g_mutex);
    g_calls.clear();
  }
  void TearDown() override {
    open_gate();
    if (watcher_) {
      EXPECT_EQ(cimn_stop_listening(watcher_), CIMN_OK);
      EXPECT_EQ(cimn_uninit(watcher_), CIMN_OK);
    }
    bmc_set_sleep_hook(nullptr);
  }

  // A watched file with the given modification time.
  void file(const std::string &bmc_path, time_t mtime) {
    root_.write(bmc_path, "setting=" + std::to_string(mtime) + "\n");
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_.path().string() + bmc_path).c_str(), times, 0), 0);
  }
  void list(const std::string &text) { root_.write("/conf/InstanceLocations.txt", text); }

  int load() {
    if (!watcher_) watcher_ = cimn_init();
    return cimn_listen_on_all(watcher_, record);
  }
  // Waits until `count` callbacks were made (or a bound long past them).
  std::vector<Call> calls(size_t count) {
    std::unique_lock lock(g_mutex);
    g_called.wait_for(lock, scaled(std::chrono::seconds(5)),
                      [&] { return g_calls.size() >= count; });
    return g_calls;
  }
  // The callbacks made once the watcher has polled for `seconds` more.
  std::vector<Call> calls_after_polling(unsigned seconds) {
    const unsigned long long until = g_waited.load() + seconds * 1000000ull;
    const auto give_up = Clock::now() + scaled(std::chrono::seconds(5));
    while (g_waited.load() < until && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(g_waited.load(), until) << "the watcher stopped polling";
    std::lock_guard lock(g_mutex);
    return g_calls;
  }
  int changed(const char *name, int32_t mtime) {
    int result = -1;
    int code = cimn_has_changed(watcher_, name, mtime, &result);
    return code == CIMN_OK ? result : 10 + code;
  }

  testing_support::TestRoot root_;
  WatchHandle *watcher_ = nullptr;
  const time_t t0_ = 1700000000;
};

TEST_F(CimwatchTest, ListLinesAndWhatTheyLoad) {
  file("/conf/a.conf", t0_);
  file("/conf/b.conf", t0_ + 1);
  const std::string long_name(64, 'n'), long_path("/conf/" + std::string(506, 'p'));
  struct Case {
    const char *what;
    std::string text;
    int result;
    std::vector<const char *> loaded;
  } cases[] = {
      {"comments, blanks and a missing delay",
       "# watched files\n; old style comment\n\n   \nalpha /conf/a.conf\nbeta\t/conf/b.conf  3\n",
       CIMN_OK,
       {"alpha", "beta"}},
      {"a missing file ends the load, keeping what came before",
       "alpha /conf/a.conf\ngone /conf/none.conf\nbeta /conf/b.conf\n",
       CIMN_FAILED,
       {"alpha"}},
      {"a name without a path", "alpha /conf/a.conf\nlonely\n", CIMN_FAILED, {"alpha"}},
      {"a name of 64 characters is refused, not cut",
       long_name + " /conf/a.conf\n",
       CIMN_FAILED,
       {}},
      {"a path of 512 characters is refused, not cut",
       "alpha " + long_path + "\n",
       CIMN_FAILED,
       {}},
      {"a line over 607 characters",
       "alpha /conf/a.conf" + std::string(600, ' ') + "1\n",
       CIMN_FAILED,
       {}},
      {"a name of 63 characters",
       std::string(63, 'n') + " /conf/a.conf\n",
       CIMN_OK,
       {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    list(c.text);
    EXPECT_EQ(load(), c.result);
    for (const char *name : c.loaded) EXPECT_EQ(changed(name, 0), 1) << name;
    if (c.loaded.empty()) {
      EXPECT_EQ(changed("alpha", 0), 10 + CIMN_BAD_ARGUMENT) << "nothing loaded";
    }
    // A reload replaces the list: nothing of an earlier case stays.
    if (c.result == CIMN_OK) {
      EXPECT_EQ(changed("gone", 0), 10 + CIMN_NOT_FOUND);
    }
  }

  std::filesystem::remove(root_.path() / "conf/InstanceLocations.txt");
  EXPECT_EQ(load(), CIMN_FAILED) << "no list file";
  EXPECT_EQ(cimn_listen_on_all(watcher_, nullptr), CIMN_BAD_ARGUMENT);
  EXPECT_EQ(cimn_listen_on_all(nullptr, record), CIMN_BAD_ARGUMENT);
}

TEST_F(CimwatchTest, HasChangedAgainstTheTimeLastSeen) {
  file("/conf/a.conf", t0_);
  list("alpha /conf/a.conf\n");
  ASSERT_EQ(load(), CIMN_OK);
  EXPECT_EQ(changed("alpha", static_cast<int32_t>(t0_)), 0);
  EXPECT_EQ(changed("alpha", static_cast<int32_t>(t0_ - 1)), 1);
  EXPECT_EQ(changed("Alpha", static_cast<int32_t>(t0_)), 10 + CIMN_NOT_FOUND)
      << "names are case-sensitive";
  int result;
  EXPECT_EQ(cimn_has_changed(watcher_, nullptr, 0, &result), CIMN_BAD_ARGUMENT);
  EXPECT_EQ(cimn_has_changed(nullptr, "alpha", 0, &result), CIMN_BAD_ARGUMENT);
}

TEST_F(CimwatchTest, CallbacksOnChangeRemovalAndReturn) {
  file("/conf/a.conf", t0_);
  file("/conf/b.conf", t0_);
  list("alpha /conf/a.conf\nbeta /conf/b.conf\n");
  ASSERT_EQ(load(), CIMN_OK);
  ASSERT_EQ(cimn_start_listening(watcher_), CIMN_OK);
  EXPECT_EQ(cimn_start_listening(watcher_), CIMN_OK) << "already listening";

  file("/conf/a.conf", t0_ + 60);
  auto seen = calls(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "alpha");
  EXPECT_EQ(seen[0].reserved, 0);
  EXPECT_EQ(seen[0].when, t0_ + 60);
  EXPECT_EQ(changed("alpha", static_cast<int32_t>(t0_ + 60)), 0);

  // A removal is reported once, with the time it was seen.
  const time_t before = std::time(nullptr);
  std::filesystem::remove(root_.path() / "conf/b.conf");
  seen = calls(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].name, "beta");
  EXPECT_GE(seen[1].when, before);
  EXPECT_LE(seen[1].when, std::time(nullptr));
  EXPECT_EQ(calls_after_polling(3).size(), 2u) << "reported once";

  // Back again, it is a change.
  file("/conf/b.conf", t0_ + 120);
  seen = calls(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].name, "beta");
  EXPECT_EQ(seen[2].when, t0_ + 120);
}

TEST_F(CimwatchTest, DelaysOfOneToTenSecondsAreWaited) {
  const char *files[] = {"/conf/gate", "/conf/d0", "/conf/d11", "/conf/dneg", "/conf/d10"};
  for (const char *f : files) file(f, t0_);
  // In list order: no delay, 11 and -1 (no wait either), then 10 seconds.
  list("gate /conf/gate\nd0 /conf/d0\nd11 /conf/d11 11\ndneg /conf/dneg -1\nd10 /conf/d10 10\n");
  ASSERT_EQ(load(), CIMN_OK);
  {
    std::lock_guard lock(g_mutex);
    g_gate_closed = true;
  }
  ASSERT_EQ(cimn_start_listening(watcher_), CIMN_OK);
  file("/conf/gate", t0_ + 5);
  ASSERT_EQ(calls(1).size(), 1u);
  // The thread waits in the gate's callback: the four change in one scan.
  for (const char *f : files) file(f, t0_ + 5);
  open_gate();
  auto all = calls(5);
  ASSERT_EQ(all.size(), 5u);
  std::vector<Call> seen(all.begin() + 1, all.end());
  ASSERT_EQ(seen[0].name + seen[1].name + seen[2].name + seen[3].name, "d0d11dnegd10");
  EXPECT_EQ(seen[2].waited - seen[0].waited, 0u) << "11 and -1 are not waited";
  EXPECT_EQ(seen[3].waited - seen[2].waited, 10000000u) << "10 is";
}

TEST_F(CimwatchTest, LifeFromInitToRelease) {
  // A watcher that never ran stops and is released at once, without the
  // five seconds a stop gives a running thread to end.
  WatchHandle *idle = cimn_init();
  ASSERT_NE(idle, nullptr);
  auto start = Clock::now();
  EXPECT_EQ(cimn_stop_listening(idle), CIMN_OK);
  EXPECT_LT(Clock::now() - start, scaled(std::chrono::milliseconds(500)));
  EXPECT_EQ(cimn_uninit(idle), CIMN_OK);

  file("/conf/a.conf", t0_);
  list("alpha /conf/a.conf\n");
  ASSERT_EQ(load(), CIMN_OK);
  ASSERT_EQ(cimn_start_listening(watcher_), CIMN_OK);
  EXPECT_EQ(load(), CIMN_FAILED) << "the list stays while the thread reads it";
  EXPECT_EQ(cimn_uninit(watcher_), CIMN_FAILED) << "not released while listening";
  EXPECT_EQ(cimn_stop_listening(watcher_), CIMN_OK);
  EXPECT_EQ(cimn_stop_listening(watcher_), CIMN_OK);

  // Started again after a stop, it watches again.
  ASSERT_EQ(cimn_start_listening(watcher_), CIMN_OK);
  file("/conf/a.conf", t0_ + 30);
  auto seen = calls(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].when, t0_ + 30);

  EXPECT_EQ(cimn_stop_listening(watcher_), CIMN_OK);
  EXPECT_EQ(load(), CIMN_OK) << "a stopped watcher takes a new list";
  EXPECT_EQ(cimn_uninit(watcher_), CIMN_OK);
  watcher_ = nullptr;
}

}  // namespace
