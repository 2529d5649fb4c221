// cimomd's door under load and attack: lying and conflicting headers,
// stalled and flooding connections, bodies that would cost more than their
// size, credentials that are not what they seem, a BMC that fails or falls
// silent during a login or a request.  After each batch a valid request
// must succeed.  One staged root serves the file; each test starts the
// daemon its options call for.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <latch>
#include <memory>
#include <thread>
#include <tuple>

#include "door_fixture.h"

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
using cimxml_test::xpath1;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::scaled;
using Clock = std::chrono::steady_clock;

// The start of a request without its framing headers and body.
std::string head(const std::string& authorization = basic("admin:fixture-admin")) {
  return "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: " +
         authorization + "\r\n" + kNamesHeaders;
}

std::string chunked(const std::string& body) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  return size + ("\r\n" + body + "\r\n0\r\n\r\n");
}

// Each is refused as soon as the server can tell, not when the client's
// read time (here a minute) is up.
TEST_F(DoorTest, LyingAndConflictingHeadersAreRefusedAtOnce) {
  auto d = daemon({"--read-timeout", "60"});
  const std::string length = "Content-Length: " + std::to_string(kNames.size()) + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    bool stop_sending;  // the client then closes its sending side
    int status;
  } cases[] = {
      {"a transfer coding other than chunked", head() + "Transfer-Encoding: gzip\r\n\r\n" + kNames,
       true, 400},
      {"a coding before chunked",
       head() + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(kNames), true, 400},
      {"Content-Length beside Transfer-Encoding",
       head() + length + "Transfer-Encoding: chunked\r\n\r\n" + chunked(kNames), true, 400},
      {"two Content-Length that differ", head() + length + "Content-Length: 5\r\n\r\n" + kNames,
       true, 400},
      {"a body shorter than its Content-Length",
       head() + "Content-Length: " + std::to_string(kNames.size() + 40) + "\r\n\r\n" + kNames, true,
       400},
      {"the same Content-Length twice", head() + length + length + "\r\n" + kNames, true, 200},
  };
  for (const Case& c : cases) {
    auto start = Clock::now();
    RawClient client(d->port());
    client.send(c.request);
    if (c.stop_sending) client.close_sending();
    std::string answer = client.receive(scaled(seconds(10)));
    EXPECT_EQ(http_status(answer), c.status) << c.what << "\n" << answer.substr(0, 200);
    EXPECT_LT(since(start), scaled(seconds(5))) << c.what << ": answered at once";
  }
  expect_served(*d);
}

// A client that sends its whole request and then closes its sending side
// (as scripts piping into a socket do) is still answered, several at once
// and again and again: the request was read whole, so it runs and its
// client is told.
TEST_F(DoorTest, ARequestFollowedByAHalfCloseIsAnswered) {
  auto d = daemon();
  constexpr int kClients = 8, kRounds = 5;
  int answered = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> answers(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
      clients.emplace_back([&, i] {
        RawClient c(d->port(), "127.0.0." + std::to_string(2 + i));
        c.send(cim_post(kNamesHeaders, kNames));
        c.close_sending();
        answers[i] = c.receive(scaled(seconds(20)));
      });
    for (std::thread& t : clients) t.join();
    for (const std::string& a : answers) answered += http_status(a) == 200;
  }
  EXPECT_EQ(answered, kClients * kRounds);
  expect_served(*d);
}

// Clients that send their requests a byte at a time, or not at all, hold no
// thread and no valid client back: valid requests are served while they
// stall; each is answered 408 (or just closed, when it never began a
// request) once its read time is up, not before.  They come from
// four other addresses, 16 each, and the server is told to hold them all:
// what it does with more strangers than that is the crowd test's.
TEST_F(DoorTest, StalledConnectionsHoldNobodyBack) {
  auto d = daemon({"--read-timeout", "2", "--max-unauthenticated", "128"});
  constexpr int kStalled = 64;
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (int i = 0; i < kStalled; ++i) {
    stalled.push_back(
        std::make_unique<RawClient>(d->port(), "127.0.0." + std::to_string(2 + i % 4)));
    ASSERT_TRUE(stalled.back()->send("POST /cimom HTTP/1.1\r\nHost: x\r\nX-Slow: ")) << i;
  }
  RawClient silent(d->port(), "127.0.0.6");
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (auto& s : stalled) s->send("a");
      std::this_thread::sleep_for(milliseconds(250));
    }
  });
  auto start = Clock::now();
  for (int i = 0; i < 5; ++i) expect_served(*d);
  std::vector<std::string> answers(kStalled);
  for (int i = 0; i < kStalled; ++i) answers[i] = stalled[i]->receive(scaled(seconds(6)));
  trickling = false;
  trickle.join();
  EXPECT_GE(since(start), milliseconds(1500)) << "not before their read time";
  for (int i = 0; i < kStalled; ++i) EXPECT_EQ(http_status(answers[i]), 408) << i;
  EXPECT_EQ(silent.receive(scaled(seconds(4))), "") << "closed without an answer";
  expect_served(*d);
}

TEST_F(DoorTest, AFloodIsAnsweredNeverReset) {
  {
    SCOPED_TRACE("200 clients at once (25 from each of 8 addresses), all served");
    auto d = daemon();
    constexpr int kClients = 200;
    std::vector<std::string> answers(kClients);
    std::latch go(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
      clients.emplace_back([&, i] {
        go.arrive_and_wait();
        answers[i] = http_exchange(d->port(), cim_post(kNamesHeaders, kNames), scaled(seconds(20)),
                                   "127.0.0." + std::to_string(1 + i % 8));
      });
    for (std::thread& t : clients) t.join();
    int served = 0;
    for (const std::string& a : answers) served += http_status(a) == 200;
    EXPECT_EQ(served, kClients);
    expect_served(*d);
  }
  {
    SCOPED_TRACE("more connections than the server holds: the rest are answered 503");
    auto d = daemon({"--max-connections", "8", "--workers", "2"});
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 20; ++i) clients.push_back(std::make_unique<RawClient>(d->port()));
    for (auto& c : clients) c->send(cim_post(kNamesHeaders, kNames));
    int served = 0, full = 0;
    for (auto& c : clients) {
      std::string answer = c->receive(scaled(seconds(10)));
      served += http_status(answer) == 200;
      if (http_status(answer) == 503) {
        ++full;
        EXPECT_EQ(http_header(answer, "Retry-After"), "5");
      }
    }
    EXPECT_EQ(served, 8);
    EXPECT_EQ(full, 12) << "answered, not reset";
    clients.clear();
    expect_served(*d);
  }
}

// A body built to cost the parser far more than its size is refused before
// any tree is built (200,000 attributes took minutes of CPU; the bound is
// an order of magnitude above the time to send and scan it).
TEST_F(DoorTest, BodiesThatWouldCostMoreThanTheirSizeAreRefused) {
  auto d = daemon();
  std::string attributes;
  // 60,000 attributes on one element: within the largest body the front
  // takes (1 MiB), far past what one element may carry.
  for (int i = 0; i < 60000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  std::string heavy = kNames;
  heavy.insert(heavy.find("<CIM ") + 4, attributes);
  ASSERT_LT(heavy.size(), 1024u * 1024u);
  const std::string declared_entities =
      "<?xml version=\"1.0\"?><!DOCTYPE CIM [<!ENTITY a \"aaaaaaaaaa\">]>" +
      kNames.substr(kNames.find("<CIM "));
  for (const std::string& body : {heavy, declared_entities}) {
    auto start = Clock::now();
    std::string answer =
        http_exchange(d->port(), cim_post(kNamesHeaders, body), scaled(seconds(20)));
    EXPECT_EQ(http_status(answer), 400) << answer.substr(0, 200);
    EXPECT_EQ(http_header(answer, "CIMError"), "request-not-valid");
    EXPECT_LT(since(start), scaled(seconds(10)));
  }
  expect_served(*d);
}

TEST_F(DoorTest, CredentialsAreReadExactlyFailuresLoggedAndSlowed) {
  auto d = daemon();
  auto status_with = [&](const std::string& authorization) {
    return http_status(http_exchange(
        d->port(), head(authorization) + "Content-Length: " + std::to_string(kNames.size()) +
                       "\r\n\r\n" + kNames));
  };
  // A NUL cuts a C string short: "admin" / "fixture-admin" must not pass.
  using namespace std::string_literals;
  EXPECT_EQ(status_with(basic("admin:fixture-admin\0trailing"s)), 401);
  EXPECT_EQ(status_with(basic("admin\0x:fixture-admin"s)), 401);
  EXPECT_EQ(status_with("Basic !!!not base64!!!"), 401);

  // Those were failures too: from the fourth on, each refusal waits longer
  // (a lower bound, which load cannot break); a correct login is never
  // held back: it is answered sooner than the last refusal, which waited
  // a second.
  std::vector<milliseconds> took;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    EXPECT_EQ(status_with(basic("admin:not-the-password")), 401);
    took.push_back(since(start));
  }
  EXPECT_GE(took[0], milliseconds(250));
  EXPECT_GE(took[1], milliseconds(500));
  EXPECT_GE(took[2], milliseconds(1000));
  auto start = Clock::now();
  EXPECT_EQ(status_with(basic("admin:fixture-admin")), 200);
  EXPECT_LT(since(start), took[2]);

  EXPECT_NE(d->process().wait_for_line("login refused for user \"admin\" from 127.0.0.1",
                                       scaled(seconds(1))),
            "");
  EXPECT_NE(d->process().wait_for_line("unreadable credentials from 127.0.0.1", scaled(seconds(1))),
            "");
  EXPECT_EQ(d->process().output().find("not-the-password"), std::string::npos)
      << "a password is never logged";
  expect_served(*d);
}

TEST_F(DoorTest, ABmcThatFailsOrFallsSilentIsNotAWrongPassword) {
  setenv("BMC_SLEEP_SCALE", "0.02", 1);  // the login's 30 s time-out: 0.6 s
  auto d = daemon();
  unsetenv("BMC_SLEEP_SCALE");
  for (const char* mode : {"fail", "timeout"}) {
    bmcsim::Fault fault{"LIBIPMI_Create_IPMI_Local_Session"};
    ASSERT_TRUE(bmcsim::parse_fault_mode(mode, &fault));
    ASSERT_TRUE(bmcsim::set_fault(fault));
    std::string answer = http_exchange(d->port(), cim_post(kNamesHeaders, kNames));
    EXPECT_EQ(http_status(answer), 503) << mode << "\n" << answer.substr(0, 200);
    EXPECT_EQ(http_header(answer, "Retry-After"), "5");
    ASSERT_TRUE(bmcsim::clear_faults());
  }
  EXPECT_NE(d->process().wait_for_line("not checked: the BMC did not answer", scaled(seconds(1))),
            "");
  expect_served(*d);
}

// A request whose provider waits on a silent BMC gets a CIM error when its
// deadline passes (not before), and its worker is replaced, so others are
// still served while its job waits on.
TEST_F(DoorTest, ARequestPastItsDeadlineIsAnsweredAndOthersGoOn) {
  setenv("BMC_SLEEP_SCALE", "0.05", 1);  // a reading's 30 s time-out: 1.5 s
  auto d = daemon({"--deadline", "2", "--workers", "1"});
  unsetenv("BMC_SLEEP_SCALE");
  const long long readings = readings_of_one_enumeration(*d);
  ASSERT_GT(readings, 2);
  ASSERT_TRUE(bmcsim::set_fault(bmcsim::Fault{kReading, bmcsim::FaultMode::kTimeout, 0, -1}));
  auto start = Clock::now();
  std::string answer = http_exchange(d->port(), kSensors, scaled(seconds(10)));
  EXPECT_GE(since(start), milliseconds(1800)) << "not before its deadline";
  EXPECT_EQ(http_status(answer), 200) << answer.substr(0, 300);
  EXPECT_EQ(xpath1(http_body(answer), "//ERROR/@CODE"), "1");
  EXPECT_NE(xpath1(http_body(answer), "//ERROR/@DESCRIPTION").find("deadline of 2 s"),
            std::string::npos);
  expect_served(*d);
  EXPECT_LT(bmcsim::call_count(kReading), readings) << "served while the held job waits on";
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_NE(d->process().wait_for_line("passed its deadline of 2 s", scaled(seconds(1))), "");
}

// One worker, a deadline of D seconds (1, widened by the test time scale)
// that is also the long-request time, a silent sensor.  Request A holds
// the worker; request B (its login done first, its body later) has its job
// queued behind A's and an earlier deadline; a login L queues behind both.
// Each is answered by its deadline (A and B with the error that says so,
// L with its result, which it could only have before its deadline), B's
// job never reaches the BMC, L is served by A's replacement, and a stop
// while a request waits on the BMC answers it (503, where its job would
// have given a result) and ends cleanly.
TEST_F(DoorTest, AJobWhoseRequestWasAnsweredNeverRunsAndAStopWhileWaitingIsClean) {
  const long long deadline =
      std::max<long long>(1, std::chrono::ceil<seconds>(scaled(seconds(1))).count());
  // A silent command's 30 s: one and a half deadlines.
  setenv("BMC_SLEEP_SCALE", std::to_string(0.05 * static_cast<double>(deadline)).c_str(), 1);
  auto d = daemon({"--workers", "1", "--deadline", std::to_string(deadline), "--long-request",
                   std::to_string(deadline)});
  unsetenv("BMC_SLEEP_SCALE");
  const std::string passed = "deadline of " + std::to_string(deadline) + " s";
  const char* reading = kReading;
  const char* login = "LIBIPMI_Create_IPMI_Local_Session";
  const std::string& sensors = kSensors;
  const std::size_t body_at = sensors.find("\r\n\r\n") + 4;
  const long long readings = readings_of_one_enumeration(*d);
  ASSERT_GT(readings, 0);
  ASSERT_TRUE(bmcsim::set_fault(bmcsim::Fault{reading, bmcsim::FaultMode::kTimeout, 0, -1}));

  RawClient a(d->port()), b(d->port()), l(d->port());
  ASSERT_TRUE(b.send(sensors.substr(0, body_at)));
  ASSERT_TRUE(ran_times(login, 1, seconds(5))) << "B's login";
  ASSERT_TRUE(a.send(sensors));
  ASSERT_TRUE(ran_times(reading, 1, seconds(5))) << "A holds the worker";
  ASSERT_TRUE(b.send(sensors.substr(body_at)));
  // L's deadline falls clearly after A's (the watchdog looks every 50 ms),
  // so that A's replacement comes while L still has time.
  std::this_thread::sleep_for(scaled(milliseconds(500)));
  ASSERT_TRUE(l.send(cim_post(kNamesHeaders, kNames)));

  for (auto [client, what] : {std::tuple{&b, "B"}, std::tuple{&a, "A"}}) {
    std::string answer = client->receive(scaled(seconds(5)));
    EXPECT_EQ(http_status(answer), 200) << what << "\n" << answer.substr(0, 300);
    EXPECT_EQ(xpath1(http_body(answer), "//ERROR/@CODE"), "1") << what;
    EXPECT_NE(xpath1(http_body(answer), "//ERROR/@DESCRIPTION").find(passed), std::string::npos)
        << what;
  }
  std::string answer = l.receive(scaled(seconds(5)));
  EXPECT_EQ(http_status(answer), 200) << answer.substr(0, 300);
  EXPECT_EQ(xpath1(http_body(answer), "//KEYBINDING[@NAME='Name']/KEYVALUE"),
            "CLP Service JobQueue");

  // A's job goes on past its answer; once its last reading is done, M
  // waits on one more silent reading when the stop comes.
  ASSERT_TRUE(bmcsim::clear_faults());
  ASSERT_TRUE(ran_times(reading, readings, seconds(10)))
      << "A's job ends: " << bmcsim::call_count(reading) << " readings of " << readings;
  ASSERT_TRUE(bmcsim::set_fault(bmcsim::Fault{reading, bmcsim::FaultMode::kTimeout, 0, 1}));
  RawClient m(d->port());
  ASSERT_TRUE(m.send(sensors));
  ASSERT_TRUE(ran_times(reading, readings + 1, seconds(5))) << "M waits on the BMC";
  ASSERT_EQ(kill(d->process().pid(), SIGTERM), 0);
  answer = m.receive(scaled(seconds(5)));
  EXPECT_EQ(http_status(answer), 503) << "answered by the stop, not by its job\n"
                                      << answer.substr(0, 300);
  EXPECT_EQ(http_header(answer, "Retry-After"), "5");
  EXPECT_EQ(d->process().wait(scaled(seconds(10))), 0) << d->process().output();
  EXPECT_EQ(bmcsim::call_count(reading), 2 * readings) << "A's and M's readings, none of B's";
}

}  // namespace
