// cimomd's door under many connections and many peers (loopback addresses
// 127.0.0.2 and up stand for other machines): strangers that hold sockets
// from many addresses, one address that opens more than its share,
// requests stuck on a silent BMC beside short ones, and guesses at a
// password from parallel connections and from changing addresses.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "door_fixture.h"
#include "stalled_clients.h"

namespace {

using cimom_test::basic;
using cimom_test::cim_post;
using cimom_test::Cimomd;
using cimom_test::DoorTest;
using cimom_test::http_body;
using cimom_test::http_exchange;
using cimom_test::http_header;
using cimom_test::http_status;
using cimom_test::kNames;
using cimom_test::kNamesHeaders;
using cimom_test::kReading;
using cimom_test::kSensors;
using cimom_test::ran_times;
using cimom_test::RawClient;
using cimom_test::since;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::scaled;
using testing_support::StalledClients;
using Clock = std::chrono::steady_clock;

const char* const kLogin = "LIBIPMI_Create_IPMI_Local_Session";

// Raises the limit of open files to `wanted`, if it may; whether it is.
bool files_allowed(rlim_t wanted) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  if (files.rlim_cur < wanted) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, wanted);
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  }
  return files.rlim_cur >= wanted;
}

// How many of `probes` valid requests from `source`, `apart` from each
// other, are answered as they should be.
int served_of(const Cimomd& d, int probes, const std::string& source,
              milliseconds apart = milliseconds(0)) {
  int served = 0;
  for (int i = 0; i < probes; ++i) {
    if (i > 0) std::this_thread::sleep_for(apart);
    const std::string answer =
        http_exchange(d.port(), cim_post(kNamesHeaders, kNames), scaled(seconds(10)), source);
    served += http_status(answer) == 200 &&
              cimxml_test::xpath1(http_body(answer), "//KEYBINDING[@NAME='Name']/KEYVALUE") ==
                  "CLP Service JobQueue";
  }
  return served;
}

// Lines of the daemon's output that contain `text`.
int lines_with(const std::string& output, const std::string& text) {
  std::istringstream lines(output);
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(text) != std::string::npos;
  return n;
}

using CrowdTest = DoorTest;

// 1,000 connections that never finish their request, from ten addresses
// and opened again as soon as the server lets one go, leave a client of
// another address answered every time, also while the strangers let go at
// their read timeout (2 s) come back all at once; the lines they cause are
// capped, with a count of the rest.  (cimbench measures how soon.)
TEST_F(CrowdTest, StrangersHoldingSocketsNeverKeepAClientOut) {
  constexpr int kStrangers = 1000;
  constexpr int kProbes = 30;  // 100 ms apart: past two read timeouts
  if (!files_allowed(kStrangers + 200)) GTEST_SKIP() << "too few file descriptors allowed";
  const auto started = Clock::now();
  auto d = daemon({"--read-timeout", "2"});
  expect_served(*d);  // with no strangers
  {
    StalledClients strangers(
        {"127.0.0.1", d->port(), kStrangers, StalledClients::loopback_sources(2, 10), seconds(1)});
    // Long enough for every stranger to have tried, and for those let in
    // to have had their second.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(served_of(*d, kProbes, "", milliseconds(100)), kProbes)
        << "beside " << strangers.stalling() << " strangers";
    EXPECT_GT(strangers.reopened(), kStrangers) << "the rest were let go";
  }
  expect_served(*d);
  ASSERT_EQ(d->process().stop(SIGTERM, scaled(seconds(10))), 0);
  const std::string& log = d->process().output();
  EXPECT_GE(lines_with(log, "were not logged"), 1);
  EXPECT_LE(lines_with(log, "connection from"), 50 + since(started).count() / 1000 + 1)
      << "at most 50 at once, then one a second\n"
      << log.substr(0, 2000);
}

// As many silent strangers as the server lets wait, one from each of 64
// addresses and each opened again as soon as it is let go, never keep out
// a client that sends its request: the one waiting longest makes room,
// whatever its address holds.
TEST_F(CrowdTest, OneSilentStrangerPerAddressNeverKeepsAClientOut) {
  auto d = daemon();
  StalledClients strangers(
      {"127.0.0.1", d->port(), 64, StalledClients::loopback_sources(2, 64), std::chrono::hours(1)});
  for (int i = 0; i < 500 && strangers.stalling() < 64; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_EQ(strangers.stalling(), 64) << "the strangers are in";
  std::this_thread::sleep_for(milliseconds(1100));  // and have all had their second
  EXPECT_EQ(served_of(*d, 20, "127.0.0.100"), 20);
}

// Credentials that cannot be read, sent as fast as they are answered from
// one address, are held by that address's throttle: they do not spend the
// failures allowed from everywhere, so the administrator's correct login
// from any other address is checked.
TEST_F(CrowdTest, GarbageCredentialsFromOneAddressKeepNoCorrectLoginOut) {
  auto d = daemon();
  std::atomic<bool> sending{true};
  std::atomic<int> sent{0};
  std::vector<std::thread> garbage;
  for (int i = 0; i < 4; ++i)
    garbage.emplace_back([&] {
      for (int n = 0; sending && n < 5000; ++n, ++sent)
        http_exchange(d->port(),
                      cim_post("Authorization: Basic !!!\r\n" + kNamesHeaders, kNames, false),
                      scaled(seconds(10)), "127.0.0.2");
    });
  // More than the failures allowed from everywhere at once (50).
  for (int i = 0; i < 1000 && sent < 200; ++i) std::this_thread::sleep_for(milliseconds(10));
  int served = 0;
  for (int i = 0; i < 15; ++i) served += served_of(*d, 1, "127.0.0." + std::to_string(120 + i));
  sending = false;
  for (std::thread& t : garbage) t.join();
  EXPECT_GE(sent.load(), 200);
  EXPECT_EQ(served, 15) << "correct logins from new addresses beside " << sent << " garbage ones";
}

// 300 connections of one valid account from ten addresses, half kept open
// idle after an answer and half feeding their body slowly, hold no more
// than that login's share: the administrator is answered every time, and
// the connections refused for it are logged.
TEST_F(CrowdTest, ConnectionsHeldWithAValidAccountLeaveRoomForOthers) {
  constexpr int kHeld = 300;
  if (!files_allowed(kHeld + 200)) GTEST_SKIP() << "too few file descriptors allowed";
  auto d = daemon({"--read-timeout", "120", "--timeout", "120"});
  const std::string operator_headers =
      "Authorization: " + basic("operator:fixture-operator") + "\r\n" + kNamesHeaders;
  std::string keep_alive = cim_post(operator_headers, kNames, false);
  keep_alive.erase(keep_alive.find("Connection: close\r\n"), 19);
  const std::string slow = keep_alive.substr(0, keep_alive.size() - 20);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < kHeld; ++i) {
    held.push_back(std::make_unique<RawClient>(d->port(), "127.0.0." + std::to_string(2 + i % 10)));
    if (i % 2 == 0) {
      held.back()->send(keep_alive);
      held.back()->receive_answer(scaled(seconds(10)));
    } else {
      held.back()->send(slow);
    }
  }
  EXPECT_EQ(served_of(*d, 20, "127.0.0.50"), 20);
  EXPECT_NE(
      d->process().wait_for_line("that user holds its limit of 32 connections", scaled(seconds(5))),
      "");
}

// One login's requests stuck on a silent sensor, from two addresses and
// far more of them than there are workers, hold no more than that login's
// share of the threads: another client's login is checked and its request
// that needs no BMC is answered, while they are stuck.
TEST_F(CrowdTest, OneLoginsStuckRequestsLeaveThreadsToOthers) {
  setenv("BMC_SLEEP_SCALE", "0.1", 1);  // a silent reading's 30 s: 3 s
  auto d = daemon();
  unsetenv("BMC_SLEEP_SCALE");
  ASSERT_TRUE(bmcsim::clear_calls());
  ASSERT_TRUE(bmcsim::set_fault(bmcsim::Fault{kReading, bmcsim::FaultMode::kTimeout, 0, -1}));
  std::string sensors = kSensors;
  sensors.replace(sensors.find("Authorization: ") + 15, basic("admin:fixture-admin").size(),
                  basic("operator:fixture-operator"));
  std::vector<std::unique_ptr<RawClient>> stuck;
  for (int i = 0; i < 32; ++i) {
    stuck.push_back(std::make_unique<RawClient>(d->port(), i % 2 ? "127.0.0.2" : "127.0.0.3"));
    ASSERT_TRUE(stuck.back()->send(sensors));
  }
  ASSERT_TRUE(ran_times(kReading, 8, seconds(10))) << "every worker waits on the BMC";
  // Past the long-request time, twice: their workers replaced, and as
  // many more of them started as the login may hold.
  std::this_thread::sleep_for(milliseconds(2200));
  EXPECT_EQ(served_of(*d, 5, "127.0.0.60"), 5) << "another client beside 32 stuck requests";
  ASSERT_TRUE(bmcsim::clear_faults());
  for (auto& s : stuck) EXPECT_EQ(http_status(s->receive(scaled(seconds(60)))), 200);
}

// One address gets its share of connections and no more: the next one is
// answered 503 at once and closed, while other addresses are served, and
// it is served again once it holds fewer.
TEST_F(CrowdTest, OneAddressHoldsItsShareOfConnections) {
  auto d = daemon({"--max-per-address", "4"});
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawClient>(d->port(), "127.0.0.2"));
    ASSERT_TRUE(held.back()->connected());
  }
  // The fifth is answered before it sends anything: at once.
  RawClient fifth(d->port(), "127.0.0.2");
  const std::string answer = fifth.receive(scaled(seconds(5)));
  EXPECT_EQ(http_status(answer), 503) << answer.substr(0, 200);
  EXPECT_EQ(http_header(answer, "Retry-After"), "5");
  expect_served(*d, "127.0.0.3");
  held.clear();
  // Served again once the server has seen them close.
  int served = 0;
  for (const auto until = Clock::now() + scaled(seconds(5)); !served && Clock::now() < until;)
    served = served_of(*d, 1, "127.0.0.2");
  EXPECT_EQ(served, 1);
  EXPECT_NE(d->process().wait_for_line(
                "connection from 127.0.0.2 refused: 127.0.0.2 holds its limit of 4 connections",
                scaled(seconds(1))),
            "");
}

// Eight requests stuck on a silent BMC hold the eight workers; after a
// second each has a thread to take its place, so requests of the same
// client that do not need the BMC (and their logins) are answered while
// the eight are still stuck.
TEST_F(CrowdTest, StuckRequestsLeaveWorkersForShortOnes) {
  setenv("BMC_SLEEP_SCALE", "0.3", 1);  // a silent reading's 30 s: 9 s
  auto d = daemon({"--workers", "8"});
  unsetenv("BMC_SLEEP_SCALE");
  ASSERT_TRUE(bmcsim::clear_calls());
  ASSERT_TRUE(bmcsim::set_fault(bmcsim::Fault{kReading, bmcsim::FaultMode::kTimeout, 0, 8}));
  std::vector<std::unique_ptr<RawClient>> stuck;
  for (int i = 0; i < 8; ++i) {
    stuck.push_back(std::make_unique<RawClient>(d->port()));
    ASSERT_TRUE(stuck.back()->send(kSensors));
  }
  ASSERT_TRUE(ran_times(kReading, 8, seconds(5))) << "every worker waits on the BMC";
  std::this_thread::sleep_for(milliseconds(1100));
  for (int i = 0; i < 3; ++i) expect_served(*d);
  for (auto& s : stuck) EXPECT_EQ(s->receive(milliseconds(0)), "") << "still stuck";
  for (auto& s : stuck) EXPECT_EQ(http_status(s->receive(scaled(seconds(30)))), 200);
}

// Guesses at a password gain nothing from parallel connections or from
// changing address: once an address or a user name has failed three times,
// it is checked once at a time, and the other guesses are answered 503 at
// once without reaching the BMC.  A client that logged in before from its
// address, under the name attacked, and another user are still served.
TEST_F(CrowdTest, GuessesAreCheckedOnceAtATimePerAddressAndPerName) {
  auto d = daemon();
  expect_served(*d);  // the administrator's own address, known from now on
  const std::string wrong = basic("admin:not-the-password");
  auto guess = [&](const std::string& source, const std::string& authorization) {
    return http_exchange(
        d->port(),
        cim_post("Authorization: " + authorization + "\r\n" + kNamesHeaders, kNames, false),
        scaled(seconds(10)), source);
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(http_status(guess("127.0.0.2", wrong)), 401) << i;

  struct Burst {
    const char* what;
    std::vector<std::string> sources;
  } bursts[] = {
      {"20 parallel guesses from one address", std::vector<std::string>(20, "127.0.0.2")},
      {"20 parallel guesses at that name from 20 other addresses",
       StalledClients::loopback_sources(10, 20)},
  };
  for (const Burst& b : bursts) {
    const long long checks_before = bmcsim::call_count(kLogin);
    // Connected first, then sent all at once: within one turn of the
    // address and the name, however slow the machine.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const std::string& source : b.sources)
      clients.push_back(std::make_unique<RawClient>(d->port(), source));
    const std::string request =
        cim_post("Authorization: " + wrong + "\r\n" + kNamesHeaders, kNames, false);
    for (auto& c : clients) ASSERT_TRUE(c->send(request)) << b.what;
    int held = 0;
    for (auto& c : clients) {
      const std::string answer = c->receive(scaled(seconds(10)));
      if (http_status(answer) != 503) continue;
      ++held;
      EXPECT_NE(http_header(answer, "Retry-After"), "<none>") << b.what;
    }
    EXPECT_LE(bmcsim::call_count(kLogin) - checks_before, 1) << b.what << ": checked";
    EXPECT_GE(held, 19) << b.what << ": answered 503";
  }
  expect_served(*d);  // the administrator, from its own address: known, so never held
  EXPECT_EQ(http_status(guess("127.0.0.40", basic("operator:fixture-operator"))), 200)
      << "another user from another address";
  EXPECT_NE(d->process().wait_for_line("not checked: too many failed logins for that address",
                                       scaled(seconds(1))),
            "");
  EXPECT_NE(d->process().wait_for_line("not checked: too many failed logins for that user name",
                                       scaled(seconds(1))),
            "");
}

}  // namespace
