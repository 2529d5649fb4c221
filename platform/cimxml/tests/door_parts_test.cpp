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
#include "door_reply.h"
#include "http_framing.h"
#include "http_headers.h"
#include "log_cap.h"
#include "login_guard.h"
#include "run_table.h"
#include "test_time.h"
#include "worker_pool.h"

namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::base64;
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
  using Hold = cimxml::LoginGuard::Hold;
  const Hold none = Hold::kNone, address = Hold::kAddress, name = Hold::kUserName;
  struct Case {
    Step step;
    std::string address, user;
    int ms;
    bool granted;
    Hold held_by;
    const char* what;
  } script[] = {
      {kAdmit, a, "admin", 0, true, none, "the turn after three failures"},
      {kAdmit, a, "admin", 0, false, address, "a second one at the same time"},
      {kAdmit, b, "admin", 0, false, name, "the same name from another address"},
      {kAdmit, a, "operator", 0, false, address, "another name from the same address"},
      {kAdmit, b, "operator", 0, true, none, "neither has failed"},
      {kFail, a, "admin", 10, true, none, "the fourth failure: the next turn 250 ms later"},
      {kAdmit, a, "admin", 200, false, address, "before its turn"},
      {kAdmit, a, "admin", 260, true, none, "its turn"},
      {kSucceed, a, "admin", 270, true, none, "the right password"},
      {kAdmit, a, "admin", 280, true, none, "a known address and user pass the gates"},
      {kAdmit, a, "admin", 280, true, none, "... every time"},
      {kAdmit, a, "operator", 280, true, none, "a right password gave its turn back"},
      {kAdmit, a, "operator", 280, false, address, "... which is taken once"},
      {kFail, a, "admin", 300, true, none, "a failure of the known pair"},
      {kAdmit, a, "admin", 310, false, address, "... makes it wait its turn again"},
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
  EXPECT_EQ(held.held_by, cimxml::LoginGuard::Hold::kRate);
  EXPECT_EQ(held.retry_after, seconds(3)) << "50 at once, 5 a second: 10 too many";
  EXPECT_TRUE(guard.admit("192.0.2.1", "admin", t0).granted) << "a known address and user";
  EXPECT_FALSE(guard.admit("203.0.113.1", "someone", t0 + seconds(2)).granted);
  EXPECT_TRUE(guard.admit("203.0.113.1", "someone", t0 + seconds(3)).granted);
}

// Credentials that cannot be read count for their address alone, and only
// when it is the address's turn: eight a second from one address for a
// minute are refused by its own throttle and leave the global rate to
// everyone else.
TEST(CimxmlDoorPartsTest, UnreadableCredentialsAreHeldByTheirAddressAlone) {
  cimxml::LoginGuard guard;
  const auto t0 = cimxml::LoginGuard::Clock::now();
  int counted = 0;
  for (int i = 0; i < 8 * 60; ++i) {
    const cimxml::LoginGuard::Turn turn =
        guard.unreadable("192.0.2.66", t0 + milliseconds(125 * i));
    counted += turn.granted;
    if (!turn.granted) {
      EXPECT_EQ(turn.held_by, cimxml::LoginGuard::Hold::kAddress) << i;
    }
  }
  EXPECT_LT(counted, 20) << "three free, then one a turn";
  EXPECT_TRUE(guard.admit("203.0.113.9", "admin", t0 + seconds(60)).granted)
      << "a login from another address is checked";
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
  EXPECT_EQ(guard.admit("192.0.2.9", "x", t0 + seconds(2)).held_by,
            cimxml::LoginGuard::Hold::kAddress);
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
  Door(unsigned per_address, unsigned idle_strangers) : admission(per_address, idle_strangers) {}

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
// finding the strangers at their limit takes the place of one of them,
// whatever its address holds: strangers of 64 addresses, one each, must
// not keep out the 65th.
TEST(CimxmlDoorPartsTest, AnIdleStrangerIsDisplacedWhateverItsAddressHolds) {
  using V = cimxml::Admission::Verdict;
  Door door(3, 4);
  for (const char* address : {"A", "B", "C", "D"}) EXPECT_EQ(door.open(address, 0), V::kAdmitted);
  EXPECT_EQ(door.admission.idle_strangers(), 4u);
  EXPECT_EQ(door.open("E", 1500), V::kAdmitted) << "four addresses holding one each";
  ASSERT_NE(door.displaced, nullptr);
  EXPECT_FALSE(door.displaced->admitted);
  EXPECT_EQ(door.admission.idle_strangers(), 4u);
  EXPECT_EQ(door.admission.connections(), 4u);

  // The per-address limit still holds.
  for (int ms : {1500, 1501}) EXPECT_EQ(door.open("E", ms), V::kAdmitted);
  EXPECT_EQ(door.open("E", 1502), V::kAddressFull);

  // Logged in, a connection is no stranger, whether or not it owes a
  // request, and is never displaced; it still counts for its address.
  cimxml::Admission::Member& e0 = door.members[4];
  door.admission.set_reading(e0, false, door.t0 + milliseconds(1600));
  EXPECT_TRUE(door.admission.logged_in(e0, "admin"));
  door.admission.set_reading(e0, true, door.t0 + milliseconds(1700));
  EXPECT_EQ(door.admission.idle_strangers(), 3u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(door.open("F", 5000 + i), i < 3 ? V::kAdmitted : V::kAddressFull) << i;
    EXPECT_NE(door.displaced, &e0);
  }
  EXPECT_TRUE(e0.admitted);
  door.admission.let_go(e0);
  door.admission.let_go(e0);
  EXPECT_EQ(door.open("E", 6000), V::kAdmitted) << "let go once";
}

// Who is displaced: first one that has had its second to send a request
// (a client that has just connected is not cut off), and among those the
// one that has waited longest; when none has had its second, the longest
// waiting.
TEST(CimxmlDoorPartsTest, TheStrangerDisplacedHasHadItsSecondFirst) {
  Door door(8, 5);
  for (int ms : {1000, 1001, 1002}) door.open("X", ms);
  for (int ms : {0, 1}) door.open("Y", ms);
  door.open("Z", 1500);
  EXPECT_EQ(door.displaced, &door.members[3]) << "the oldest, settled";
  door.open("W", 1600);
  EXPECT_EQ(door.displaced, &door.members[4]) << "the next oldest, settled";
  door.open("V", 1700);
  EXPECT_EQ(door.displaced, &door.members[0]) << "none settled: X's first, the longest waiting";
}

// A stranger that starts to owe its body again (its login being checked,
// or refused) becomes an idle stranger without opening: past the limit,
// the one that has waited longest is let go.
TEST(CimxmlDoorPartsTest, StrangersPastTheLimitAreTrimmedOldestFirst) {
  Door door(8, 2);
  door.open("A", 0);
  door.open("B", 100);
  door.admission.set_reading(door.members[0], false, door.t0 + milliseconds(200));  // headers in
  door.open("C", 300);
  EXPECT_TRUE(door.admission.trim(door.t0 + milliseconds(400)).empty());
  door.admission.set_reading(door.members[0], true, door.t0 + milliseconds(500));  // its body
  const auto trimmed = door.admission.trim(door.t0 + milliseconds(1200));
  ASSERT_EQ(trimmed.size(), 1u);
  EXPECT_EQ(trimmed[0], &door.members[1]) << "B: settled, and waiting longest";
  EXPECT_EQ(door.admission.idle_strangers(), 2u);
}

// A login holds the share of one address (here 2) of connections that owe
// a request or its body, wherever they come from; logging in again on the
// same connection costs nothing, a connection whose request is at work
// does not count, and one let go frees its place.
TEST(CimxmlDoorPartsTest, ALoginHoldsItsShareOfConnectionsThatOwe) {
  Door door(2, 16);
  for (const char* address : {"A", "B", "C", "D"}) door.open(address, 0);
  cimxml::Admission::Member &a = door.members[0], &b = door.members[1], &c = door.members[2],
                            &d = door.members[3];
  const auto t = door.t0 + milliseconds(10);
  EXPECT_TRUE(door.admission.logged_in(a, "operator"));
  EXPECT_TRUE(door.admission.logged_in(b, "operator"));
  EXPECT_TRUE(door.admission.logged_in(b, "operator")) << "the same connection again";
  EXPECT_FALSE(door.admission.logged_in(c, "operator")) << "a third, from a third address";
  EXPECT_TRUE(door.admission.set_reading(c, false, t));
  EXPECT_FALSE(door.admission.logged_in(c, "operator")) << "... also while its request is at work";
  EXPECT_TRUE(door.admission.set_reading(c, true, t));
  EXPECT_TRUE(door.admission.logged_in(c, "admin")) << "another login";
  EXPECT_TRUE(door.admission.set_reading(a, false, t));
  EXPECT_TRUE(door.admission.logged_in(d, "operator")) << "a's request is at work";
  EXPECT_FALSE(door.admission.set_reading(a, true, t)) << "a would owe a third: let go";
  door.admission.let_go(a);
  EXPECT_FALSE(door.admission.logged_in(c, "operator")) << "b and d owe";
  door.admission.let_go(b);
  EXPECT_TRUE(door.admission.logged_in(c, "operator")) << "moved from admin, b let go";
  for (int i = 0; i < 4; ++i) {
    door.open("E", 20 + i);
    EXPECT_TRUE(door.admission.logged_in(door.members.back(), "")) << "no login: never counted";
  }
}

// Every answer of the door carries what its status needs, whoever sends
// it: a 503 when to come back, a 401 its challenge, a 405 what is allowed;
// an M-POST's answer its prefix and Ext; one written straight to the
// socket closes the connection.
TEST(CimxmlDoorPartsTest, EveryRefusalCarriesWhatItsStatusNeeds) {
  using cimxml::Reply;
  const cimxml::ReplyContext plain{"", false, "CIMOM"};
  struct Case {
    const char* what;
    Reply reply;
    int status;
    std::string header, value;
  } cases[] = {
      {"full", Reply::unavailable(), 503, "Retry-After", "5"},
      {"throttled", Reply::unavailable(seconds(3)), 503, "Retry-After", "3"},
      {"over its share", Reply::over_share(), 503, "Connection", "close"},
      {"the front's 503", Reply::of(cimxml::Answer{503, "", ""}), 503, "Retry-After", "5"},
      {"no credentials", Reply::unauthorized(), 401, "WWW-Authenticate", "Basic realm=\"CIMOM\""},
      {"GET", Reply::method_not_allowed(), 405, "Allow", "POST, M-POST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reply.answer.http_status, c.status) << c.what;
    const cimxml::HeaderLines lines = cimxml::reply_headers(c.reply, plain);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::pair(c.header, c.value)), lines.end())
        << c.what;
  }
  EXPECT_EQ(cimxml::raw_reply(Reply::request_timeout(), plain),
            "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  const std::string mpost = cimxml::raw_reply(Reply::of(cimxml::Answer{200, "<CIM/>", ""}),
                                              cimxml::ReplyContext{"73-", true, "CIMOM"});
  EXPECT_NE(mpost.find("\r\n73-CIMOperation: MethodResponse\r\n"), std::string::npos) << mpost;
  EXPECT_NE(mpost.find("\r\nExt:  \r\n"), std::string::npos) << mpost;
  EXPECT_EQ(mpost.substr(mpost.size() - 6), "<CIM/>");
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
  EXPECT_TRUE(pool.hold({}));
  EXPECT_EQ(pool.threads(), 2u);
  pool.submit([third = third.promise] { third->set_value(); });
  EXPECT_EQ(third.done.wait_for(testing_support::scaled(seconds(5))), std::future_status::ready);
  EXPECT_FALSE(pool.hold({}));
  EXPECT_EQ(pool.threads(), 2u) << "never more than the maximum";
  pool.held_job_ended({}, false);
  release.promise->set_value();
  pool.held_job_ended({}, true);
  for (const auto until = Clock::now() + testing_support::scaled(seconds(5));
       pool.threads() > 1 && Clock::now() < until;)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(pool.threads(), 1u) << "back to its size";
}

// One owner's long jobs: each gets a thread in its place up to its share
// (half the pool's most threads, here 4 of 8), and its queued jobs run
// beside them up to that share, then wait; another owner's job is taken
// at once.
TEST(CimxmlDoorPartsTest, OneOwnerHoldsAtMostItsShareOfLongJobs) {
  cimxml::WorkerPool pool(2, 8);
  Signal release;
  std::atomic<int> started{0};
  const cimxml::WorkerPool::Owners hog = {"user operator", "address 192.0.2.1"};
  auto stuck = [&started, released = release.done] {
    ++started;
    released.wait();
  };
  auto started_reach = [&](int n) {
    const auto until = Clock::now() + testing_support::scaled(seconds(5));
    while (started < n && Clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
    return started.load();
  };
  for (int i = 0; i < 6; ++i) pool.submit(stuck, hog);
  ASSERT_EQ(started_reach(2), 2);
  EXPECT_TRUE(pool.hold(hog));
  EXPECT_TRUE(pool.hold(hog));
  EXPECT_EQ(started_reach(4), 4) << "its next jobs run beside its long ones";
  EXPECT_TRUE(pool.hold(hog));
  EXPECT_TRUE(pool.hold(hog));
  EXPECT_EQ(pool.threads(), 6u);
  EXPECT_FALSE(pool.hold(hog)) << "past its share, no thread in its place";
  pool.held_job_ended(hog, false);
  Signal other;
  pool.submit([done = other.promise] { done->set_value(); }, {"user admin", "address 192.0.2.2"});
  EXPECT_EQ(other.done.wait_for(testing_support::scaled(seconds(5))), std::future_status::ready)
      << "another owner's job";
  EXPECT_EQ(started.load(), 4) << "the queued jobs of an owner running its share wait";
  release.promise->set_value();
  for (int i = 0; i < 4; ++i) pool.held_job_ended(hog, true);
  EXPECT_EQ(started_reach(6), 6) << "and run once its long jobs have ended";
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
