// The server's parts that decide on their own: reading Basic credentials,
// reading a request's framing, the failed-login guard, and the worker pool
// that replaces a worker held past a deadline.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "base64.h"
#include "http_framing.h"
#include "login_guard.h"
#include "worker_pool.h"

namespace {

using namespace std::string_literals;
using testing_support::base64;
using std::chrono::milliseconds;

TEST(CimxmlDoorPartsTest, BasicCredentialsAreReadStrictly) {
  struct Case {
    std::string header;
    bool read;
    std::string user, password;
  } cases[] = {
      {"Basic " + base64("admin:secret"), true, "admin", "secret"},
      {"basic   " + base64("admin:a:b") + " ", true, "admin", "a:b"},
      {"Basic " + base64("admin:"), true, "admin", ""},
      {"Basic YWI6Yw", true, "ab", "c"},  // without its padding
      {"Basic " + base64("admin:secret\0more"s), false, "", ""},
      {"Basic " + base64("ad\0min:secret"s), false, "", ""},
      {"Basic " + base64(":secret"), false, "", ""},
      {"Basic " + base64("nocolon"), false, "", ""},
      {"Basic " + base64(std::string(256, 'u') + ":p"), false, "", ""},
      {"Basic " + base64("u:" + std::string(256, 'p')), false, "", ""},
      {"Basic " + base64("u:" + std::string(255, 'p')), true, "u", std::string(255, 'p')},
      {"Basic YWRt!W46c2VjcmV0", false, "", ""},
      {"Basic YWRtaW46c2VjcmV0=", false, "", ""},  // padding where none belongs
      {"Basic YQ=Q", false, "", ""},
      {"Digest username=\"admin\"", false, "", ""},
      {"Basic", false, "", ""},
  };
  for (const auto& c : cases) {
    auto got = cimxml::basic_credentials(c.header, 255);
    ASSERT_EQ(got.has_value(), c.read) << c.header;
    if (!got) continue;
    EXPECT_EQ(got->user, c.user) << c.header;
    EXPECT_EQ(got->password, c.password) << c.header;
  }
}

TEST(CimxmlDoorPartsTest, FramingIsOneWayOfEndingABody) {
  struct Case {
    std::vector<std::string> length, coding;
    bool plain;
    std::optional<std::uint64_t> declared;
  } cases[] = {
      {{}, {}, true, std::nullopt},
      {{"120"}, {}, true, 120},
      {{"120", " 120 "}, {}, true, 120},
      {{"120", "5"}, {}, false, std::nullopt},
      {{"12x"}, {}, false, std::nullopt},
      {{"-1"}, {}, false, std::nullopt},
      {{""}, {}, false, std::nullopt},
      {{}, {"chunked"}, true, std::nullopt},
      {{}, {" Chunked "}, true, std::nullopt},
      {{}, {"gzip"}, false, std::nullopt},
      {{}, {"gzip, chunked"}, false, std::nullopt},
      {{}, {"chunked", "chunked"}, false, std::nullopt},
      {{"120"}, {"chunked"}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    cimxml::Framing f = cimxml::read_framing(c.length, c.coding);
    EXPECT_EQ(f.plain, c.plain) << testing::PrintToString(c.length)
                                << testing::PrintToString(c.coding);
    if (f.plain) {
      EXPECT_EQ(f.length, c.declared);
    }
  }
}

TEST(CimxmlDoorPartsTest, RepeatedFailuresOfAPeerWaitLongerUntilItGoesQuiet) {
  cimxml::LoginGuard guard;
  const auto t0 = cimxml::LoginGuard::Clock::now();
  std::vector<long> delays;
  for (int i = 0; i < 12; ++i)
    delays.push_back(guard.failed("192.0.2.1", t0 + std::chrono::seconds(i)).delay.count());
  EXPECT_EQ(delays,
            (std::vector<long>{0, 0, 0, 250, 500, 1000, 2000, 4000, 8000, 8000, 8000, 8000}));
  EXPECT_EQ(guard.failed("192.0.2.2", t0).delay.count(), 0) << "another peer";
  auto later = guard.failed("192.0.2.1", t0 + std::chrono::seconds(11 + 61));
  EXPECT_EQ(later.in_a_row, 1) << "forgotten after a quiet minute";
  EXPECT_EQ(later.delay.count(), 0);
  // Logged: the first ten of a run, then one in a hundred.
  int logged = 0;
  for (int i = 0; i < 300; ++i) logged += guard.failed("192.0.2.3", t0).worth_logging;
  EXPECT_EQ(logged, 13);
  // Logins the BMC did not check: one run whoever asked, never delayed,
  // logged as thinly, and apart from the failures.
  logged = 0;
  for (int i = 0; i < 300; ++i) {
    auto unchecked = guard.unanswered(t0);
    logged += unchecked.worth_logging;
    EXPECT_EQ(unchecked.delay.count(), 0);
  }
  EXPECT_EQ(logged, 13);
  EXPECT_EQ(guard.unanswered(t0 + std::chrono::seconds(61)).in_a_row, 1);
  EXPECT_EQ(guard.failed("192.0.2.4", t0).in_a_row, 1);
}

// A promise a job keeps alive itself: the job may still be setting it, or
// waking from a wait on it, when the test body that made it has returned.
struct Signal {
  std::shared_ptr<std::promise<void>> promise = std::make_shared<std::promise<void>>();
  std::shared_future<void> done = promise->get_future().share();
};

TEST(CimxmlDoorPartsTest, AWorkerHeldPastADeadlineIsReplaced) {
  cimxml::WorkerPool pool(1, 2);
  Signal release, started;
  pool.submit([started = started.promise, released = release.done] {
    started->set_value();
    released.wait();
  });
  started.done.wait();
  Signal second;
  pool.submit([second = second.promise] { second->set_value(); });
  EXPECT_EQ(second.done.wait_for(milliseconds(100)), std::future_status::timeout)
      << "one worker, held";
  Signal third;
  EXPECT_TRUE(pool.replace_held());
  EXPECT_EQ(pool.threads(), 2u);
  pool.submit([third = third.promise] { third->set_value(); });
  EXPECT_EQ(third.done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(pool.replace_held());
  EXPECT_EQ(pool.threads(), 2u) << "never more than the maximum";
  release.promise->set_value();
  pool.held_job_ended();
  for (int i = 0; i < 100 && pool.threads() > 1; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(pool.threads(), 1u) << "back to its size";
}

TEST(CimxmlDoorPartsTest, AStopDropsTheQueuedJobsAndWaitsForTheRunningOne) {
  cimxml::WorkerPool pool(1, 1);
  std::promise<void> dropped;
  std::promise<void> started;
  std::atomic<bool> held_ended{false};
  pool.submit([&] {
    started.set_value();
    dropped.get_future().wait_for(std::chrono::seconds(5));
    held_ended = true;
  });
  started.get_future().wait();
  std::atomic<int> ran{0};
  {
    // The queued jobs' captures let go of `last` only when the jobs are
    // destroyed; the last one to go tells the held job.
    std::shared_ptr<void> last(nullptr, [&](void*) { dropped.set_value(); });
    for (int i = 0; i < 10; ++i) pool.submit([&, last] { ++ran; });
  }
  pool.stop();
  EXPECT_EQ(ran.load(), 0) << "queued jobs dropped";
  EXPECT_TRUE(held_ended) << "the running job ended before the stop returned";
}

}  // namespace
