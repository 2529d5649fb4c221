// The server's parts that decide on their own: reading Basic credentials,
// reading a request's framing, what a client is counted by, the
// failed-login guard and its table, the cap on the log, the admission of
// connections, and the worker pool that replaces a worker held past a
// deadline.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "admission.h"
#include "base64.h"
#include "http_framing.h"
#include "http_headers.h"
#include "log_cap.h"
#include "login_guard.h"
#include "run_table.h"
#include "worker_pool.h"

namespace {

using namespace std::string_literals;
using testing_support::base64;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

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
    delays.push_back(guard.failed("192.0.2.1", "", t0 + std::chrono::seconds(i)).delay.count());
  EXPECT_EQ(delays,
            (std::vector<long>{0, 0, 0, 250, 500, 1000, 2000, 4000, 8000, 8000, 8000, 8000}));
  EXPECT_EQ(guard.failed("192.0.2.2", "", t0).delay.count(), 0) << "another peer";
  auto later = guard.failed("192.0.2.1", "", t0 + std::chrono::seconds(11 + 61));
  EXPECT_EQ(later.in_a_row, 1) << "forgotten after a quiet minute";
  EXPECT_EQ(later.delay.count(), 0);
  // Logins the BMC did not check: one run whoever asked, never delayed,
  // and apart from the failures.
  for (int i = 1; i <= 3; ++i) {
    auto unchecked = guard.unanswered(t0);
    EXPECT_EQ(unchecked.in_a_row, i);
    EXPECT_EQ(unchecked.delay.count(), 0);
  }
  EXPECT_EQ(guard.unanswered(t0 + std::chrono::seconds(61)).in_a_row, 1);
  EXPECT_EQ(guard.failed("192.0.2.4", "", t0).in_a_row, 1);
}

TEST(CimxmlDoorPartsTest, AClientIsCountedByItsAddressOrItsIpv6Prefix) {
  struct Case {
    const char* address;
    const char* key;
  } cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff::9", "2001:db8:1:2::/64"},
      {"::1", "::/64"},
  };
  for (const Case& c : cases) {
    sockaddr_in in4{};
    sockaddr_in6 in6{};
    const sockaddr* a;
    if (inet_pton(AF_INET, c.address, &in4.sin_addr) == 1) {
      in4.sin_family = AF_INET;
      a = reinterpret_cast<const sockaddr*>(&in4);
    } else {
      ASSERT_EQ(inet_pton(AF_INET6, c.address, &in6.sin6_addr), 1) << c.address;
      in6.sin6_family = AF_INET6;
      a = reinterpret_cast<const sockaddr*>(&in6);
    }
    EXPECT_EQ(cimxml::address_key(a), c.key) << c.address;
  }
}

// From the fourth failure of a run, an address or a user name is checked
// once at a time and no sooner than its last failure's wait, so parallel
// connections gain nothing; an address that logged in as a user passes
// that user's gates until it fails as that user.
TEST(CimxmlDoorPartsTest, AnAddressOrNameThatKeepsFailingIsCheckedOnceAtATime) {
  cimxml::LoginGuard guard;
  const auto t0 = cimxml::LoginGuard::Clock::now();
  const std::string a = "192.0.2.1", b = "192.0.2.2";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(guard.admit(a, "admin", t0).granted) << "free failure " << i;
    guard.failed(a, "admin", t0);
  }
  enum Step { kAdmit, kFail, kSucceed };
  struct Case {
    Step step;
    std::string address, user;
    int ms;
    bool granted;
    std::string held_by;
    const char* what;
  } script[] = {
      {kAdmit, a, "admin", 0, true, "", "the turn after three failures"},
      {kAdmit, a, "admin", 0, false, "address", "a second one at the same time"},
      {kAdmit, b, "admin", 0, false, "user name", "the same name from another address"},
      {kAdmit, a, "operator", 0, false, "address", "another name from the same address"},
      {kAdmit, b, "operator", 0, true, "", "neither has failed"},
      {kFail, a, "admin", 10, true, "", "the fourth failure: the next turn 250 ms later"},
      {kAdmit, a, "admin", 200, false, "address", "before its turn"},
      {kAdmit, a, "admin", 260, true, "", "its turn"},
      {kSucceed, a, "admin", 270, true, "", "the right password"},
      {kAdmit, a, "admin", 280, true, "", "a known address and user pass the gates"},
      {kAdmit, a, "admin", 280, true, "", "... every time"},
      {kAdmit, a, "operator", 280, true, "", "a right password gave its turn back"},
      {kAdmit, a, "operator", 280, false, "address", "... which is taken once"},
      {kFail, a, "admin", 300, true, "", "a failure of the known pair"},
      {kAdmit, a, "admin", 310, false, "address", "... makes it wait its turn again"},
  };
  for (const Case& c : script) {
    const auto now = t0 + milliseconds(c.ms);
    if (c.step == kFail) {
      guard.failed(c.address, c.user, now);
    } else if (c.step == kSucceed) {
      guard.succeeded(c.address, c.user, now);
    } else {
      const cimxml::LoginGuard::Turn turn = guard.admit(c.address, c.user, now);
      EXPECT_EQ(turn.granted, c.granted) << c.what;
      EXPECT_EQ(turn.held_by, c.held_by) << c.what;
      if (!turn.granted) {
        EXPECT_GE(turn.retry_after, seconds(1)) << c.what;
        EXPECT_LE(turn.retry_after, seconds(8)) << c.what;
      }
    }
  }
}

// Changing address and name at every try meets the global rate; a known
// address and user still pass.
TEST(CimxmlDoorPartsTest, FailuresFromEverywhereAreHeldToARate) {
  cimxml::LoginGuard guard;
  const auto t0 = cimxml::LoginGuard::Clock::now();
  guard.succeeded("192.0.2.1", "admin", t0);
  for (int i = 0; i < 60; ++i)
    guard.failed("198.51.100." + std::to_string(i), "user" + std::to_string(i), t0);
  const cimxml::LoginGuard::Turn held = guard.admit("203.0.113.1", "someone", t0);
  EXPECT_FALSE(held.granted);
  EXPECT_EQ(std::string(held.held_by), "rate");
  EXPECT_EQ(held.retry_after, seconds(3)) << "50 at once, 5 a second: 10 too many";
  EXPECT_TRUE(guard.admit("192.0.2.1", "admin", t0).granted) << "a known address and user";
  EXPECT_FALSE(guard.admit("203.0.113.1", "someone", t0 + seconds(2)).granted);
  EXPECT_TRUE(guard.admit("203.0.113.1", "someone", t0 + seconds(3)).granted);
}

// 10,000 addresses with one failure each neither grow the table past its
// size nor push out an address with a long run.
TEST(CimxmlDoorPartsTest, ManyAddressesCannotFlushAHotOne) {
  const auto t0 = Clock::now();
  cimxml::RunTable table(64, seconds(60));
  for (int i = 0; i < 5; ++i) table.count("hot", t0);
  for (int i = 0; i < 10000; ++i) table.count("cold " + std::to_string(i), t0 + seconds(1));
  EXPECT_LE(table.size(), 64u);
  ASSERT_NE(table.find("hot", t0 + seconds(1)), nullptr);
  EXPECT_EQ(table.find("hot", t0 + seconds(1))->count, 5);
  EXPECT_EQ(table.find("hot", t0 + seconds(61)), nullptr) << "a run ends after a quiet minute";

  cimxml::LoginGuard guard;
  for (int i = 0; i < 20; ++i) guard.failed("192.0.2.9", "", t0);
  for (int i = 0; i < 10000; ++i)
    guard.failed("10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1", "",
                 t0 + seconds(1));
  EXPECT_EQ(std::string(guard.admit("192.0.2.9", "x", t0 + seconds(2)).held_by), "address");
}

// Every line about what clients do goes under one cap: 50 at once, then
// one a second, whoever causes them.  What the cap holds back is counted,
// and said at most every 10 s (always at the end).
TEST(CimxmlDoorPartsTest, TheLogAboutClientsIsCappedWithACount) {
  const auto t0 = Clock::now();
  cimxml::LogCap cap;
  int taken = 0;
  for (int i = 0; i < 1000; ++i) taken += cap.take(t0);
  EXPECT_EQ(taken, 50);
  EXPECT_EQ(cap.summary(t0 + seconds(1)),
            "950 lines about logins, refused requests and refused connections were not "
            "logged (in 1 s)");
  EXPECT_EQ(cap.summary(t0 + seconds(1)), "") << "nothing held back since";
  EXPECT_TRUE(cap.take(t0 + seconds(2)));  // one line a second
  EXPECT_TRUE(cap.take(t0 + seconds(2)));
  EXPECT_FALSE(cap.take(t0 + seconds(2)));
  EXPECT_EQ(cap.summary(t0 + seconds(5)), "") << "one such line in 10 s";
  EXPECT_EQ(cap.summary(t0 + seconds(5), true),
            "1 line about logins, refused requests and refused connections was not "
            "logged (in 3 s)");
}

// Connections as the admission counts them, opened at t0 + ms.
struct Door {
  cimxml::Admission admission;
  Clock::time_point t0 = Clock::now();
  std::deque<cimxml::Admission::Member> members;  // stable addresses
  cimxml::Admission::Member* displaced = nullptr;

  cimxml::Admission::Verdict open(const char* address, int ms) {
    members.emplace_back();
    members.back().address = address;
    cimxml::Admission::Decision d = admission.open(members.back(), t0 + milliseconds(ms));
    displaced = d.displaced;
    return d.verdict;
  }
};

// Three connections an address, four idle strangers in all.  A newcomer
// finding the strangers at their limit takes the place of one of an
// address holding at least two more than its own, or is refused.
TEST(CimxmlDoorPartsTest, StrangersHoldingSocketsLeaveRoomForOtherAddresses) {
  using V = cimxml::Admission::Verdict;
  Door door{cimxml::Admission(3, 4)};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(door.open("A", i), V::kAdmitted);
  cimxml::Admission::Member& a0 = door.members[0];
  cimxml::Admission::Member& a1 = door.members[1];
  cimxml::Admission::Member& a2 = door.members[2];
  EXPECT_EQ(door.open("A", 3), V::kAddressFull);
  EXPECT_EQ(door.open("B", 0), V::kAdmitted);
  EXPECT_EQ(door.admission.idle_strangers(), 4u);
  EXPECT_EQ(door.open("C", 500), V::kAdmitted)
      << "strangers opened again and again, never settled, still make room";
  EXPECT_EQ(door.displaced, &a0) << "A's longest waiting";
  EXPECT_FALSE(a0.admitted);
  EXPECT_EQ(door.open("B", 1500), V::kStrangersFull) << "A holds 2, B 1: not two more";
  EXPECT_EQ(door.admission.connections(), 4u);

  // Logged in, a connection is no stranger, whether or not it owes a
  // request, but it still counts for its address.
  door.admission.set_reading(a1, false, door.t0 + milliseconds(1600));
  door.admission.logged_in(a1);
  door.admission.set_reading(a1, true, door.t0 + milliseconds(1700));
  EXPECT_EQ(door.admission.idle_strangers(), 3u);
  EXPECT_EQ(door.open("D", 1700), V::kAdmitted);
  EXPECT_EQ(door.displaced, nullptr);
  EXPECT_EQ(door.open("A", 1700), V::kStrangersFull);
  door.admission.let_go(a2);
  door.admission.let_go(a2);
  EXPECT_EQ(door.admission.connections(), 4u) << "let go once";
  EXPECT_EQ(door.open("A", 1800), V::kAdmitted);
  EXPECT_EQ(door.admission.idle_strangers(), 4u);
}

// Who is displaced: first one that has had its second to send a request
// (a client that has just connected is not cut off), then one of the
// address holding the most, then the longest waiting.
TEST(CimxmlDoorPartsTest, TheStrangerDisplacedHasHadItsSecondFirst) {
  Door door{cimxml::Admission(8, 5)};
  for (int ms : {1000, 1001, 1002}) door.open("X", ms);
  for (int ms : {0, 1}) door.open("Y", ms);
  door.open("Z", 1500);
  EXPECT_EQ(door.displaced, &door.members[3]) << "Y's oldest, settled, before X's fresh ones";
  door.open("W", 1600);
  EXPECT_EQ(door.displaced, &door.members[0]) << "then X's oldest: Y and Z hold one each";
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
