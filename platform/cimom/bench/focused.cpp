// The focused figures (see focused.h).

#include "focused.h"

#include <cstdio>
#include <iterator>
#include <numeric>
#include <thread>

#include "ipmi_auth.h"
#include "load.h"
#include "stalled_clients.h"

namespace cimbench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNamespace = "root/cimv2";

void load_header(const char* title) {
  std::printf("\n%s\n%-44s %8s %8s %8s %6s %9s %9s %9s\n", title, "", "requests", "answered",
              "refused", "failed", "p50 ms", "p99 ms", "req/s");
}

}  // namespace

namespace {

// GetInstance of the first instance of `cls` at 1, 4 and 16 clients.
void get_scaling(const std::string& url, const std::string& cls, const std::string& first_name,
                 std::chrono::milliseconds duration) {
  // The call is built once and reused for 1, 4 and 16 clients, so the three rows differ only in
  // how many clients send it.
  const Call get = intrinsic("GetInstance", kNamespace, instance_param(first_name));
  load_header(("GetInstance of one " + cls + ", clients sending back to back").c_str());
  for (int clients : {1, 4, 16})
    print_load(std::to_string(clients) + " clients for " +
                   std::to_string(duration.count() / 1000.0).substr(0, 4) + " s",
               sustained(url, get, clients, duration));
}

// An empty result means either that the request failed, in which case the response text is printed
// as the reason, or that the class has no instances. Callers treat both alike and skip their
// measurements.
std::vector<std::string> names_of(CimClient& client, const std::string& cls) {
  std::string response;
  if (!client.send(intrinsic("EnumerateInstanceNames", kNamespace, class_param(cls)), &response)) {
    std::printf("\n%s: no names (%s)\n", cls.c_str(), response.c_str());
    return {};
  }
  return instance_names(response);
}

}  // namespace

void sensor_figures(const std::string& url, std::chrono::milliseconds duration) {
  CimClient client(url);
  std::string response;
  const std::vector<std::string> names = names_of(client, "CIM_NumericSensor");
  std::printf("\nCIM_NumericSensor (%zu instances)\n", names.size());
  // Returning here keeps names.front() below valid, since front() on an empty vector is undefined.
  if (names.empty()) return;

  const Call enumerate =
      intrinsic("EnumerateInstances", kNamespace, class_param("CIM_NumericSensor"));
  Tally enumerations;
  long instances = 0;
  constexpr int kEnumerations = 11;
  for (int i = 0; i < kEnumerations; ++i) {
    auto start = Clock::now();
    bool ok = client.send(enumerate, &response);
    // The clock stops before the answer is checked and counted, so parsing on this side is not
    // part of the figure. A failed run still adds its latency and is also counted in the errors.
    enumerations.add(Clock::now() - start);
    if (!ok || !answer_ok(response)) ++enumerations.errors;
    instances = instance_count(response);
  }
  // The best of the runs says what the work costs; the median, what a
  // client saw on a machine that also did other things.
  const double per = instances ? 1.0 / static_cast<double>(instances) : 0.0;
  // Per-sensor figures are the run's time multiplied by 1/instances: a 50 ms median over 100
  // sensors prints 0.500 ms per sensor. With no instances the factor is 0, so they print as 0.
  // Percentile 0 is the fastest run.
  std::printf(
      "EnumerateInstances: %ld instances, %d runs: median %.3f ms (%.3f ms per sensor), "
      "best %.3f ms (%.3f ms per sensor), %ld errors\n",
      instances, kEnumerations, enumerations.median(), enumerations.median() * per,
      enumerations.percentile(0), enumerations.percentile(0) * per, enumerations.errors);
  get_scaling(url, "CIM_NumericSensor", names.front(), duration);
}

void get_figures(const std::string& url, const std::string& cls,
                 std::chrono::milliseconds duration) {
  CimClient client(url);
  const std::vector<std::string> names = names_of(client, cls);
  // Without a name there is no instance to ask for, so the class gets no table; names_of has
  // already printed a line if the request itself failed.
  if (!names.empty()) get_scaling(url, cls, names.front(), duration);
}

void enumerate_figures(const std::string& url, const std::vector<std::string>& classes,
                       const std::vector<Target>& targets) {
  CimClient client(url);
  std::string response;
  std::printf("\nEnumerateInstances, one kept connection\n");
  for (const std::string& cls : classes) {
    const Call enumerate = enumerate_call({cls, kNamespace}, false);
    Tally runs;
    for (int i = 0; i < 21; ++i) {
      const auto start = Clock::now();
      if (!client.send(enumerate, &response) || !answer_ok(response)) ++runs.errors;
      runs.add(Clock::now() - start);
    }
    std::printf("%-44s median %8.3f ms of 21, %ld errors\n", cls.c_str(), runs.median(),
                runs.errors);
  }
  // One latency here covers a whole walk, two requests for each target, while errors are counted
  // per request. With 30 targets a walk sends 60 requests and the 7 walks 420, so the error count
  // can exceed 7.
  Tally walks;
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    for (const Target& target : targets)
      for (bool names_only : {true, false})
        if (!client.send(enumerate_call(target, names_only), &response)) ++walks.errors;
    walks.add(Clock::now() - start);
  }
  std::printf("full walk (%zu classes, names and instances) median %8.1f ms of 7, %ld errors\n",
              targets.size(), walks.median(), walks.errors);
}

void load_figures(const std::string& url) {
  const Call names = intrinsic("EnumerateInstanceNames", kNamespace, class_param("CIM_JobQueue"));
  load_header("EnumerateInstanceNames of CIM_JobQueue, clients starting together");
  for (int clients : {16, 64, 200})
    print_load(std::to_string(clients) + " clients x 5 requests (own connections)",
               burst(url, names, clients, 5));

  load_header("One client (a new connection per request, 200 ms apart) while others stall");
  // This is the baseline for the stalled cases below: they send the same 25 requests with the same
  // 200 ms spacing, so the rows can be compared directly.
  print_load("no stalled connections", one_by_one(url, names, 25, std::chrono::milliseconds(200)));
  const Endpoint server = endpoint_of(url);
  struct Stall {
    const char* what;
    int connections;
    std::vector<std::string> sources;  // empty: the client's own address
  } stalls[] = {
      {"64 slow-loris connections (a byte per 3 s)", 64, {}},
      {"1,000 from 10 other addresses (a byte per 3 s)", 1000,
       testing_support::StalledClients::loopback_sources(2, 10)},
  };
  for (const Stall& s : stalls) {
    // The stalling clients belong to one pass of the loop, so each case creates its own set and
    // the object is destroyed before the next case begins.
    testing_support::StalledClients stall(
        {server.host, server.port, s.connections, s.sources, std::chrono::seconds(3)});
    // The pause gives the connections time to open and begin stalling before anything is measured;
    // without it the first requests could meet a server not yet under load.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Read before the measured requests, because the number can change while they run; the
    // reopened count is read after them, so it includes connections replaced during the
    // measurement.
    const int stalling_at_start = stall.stalling();
    LoadFigures attacked = one_by_one(url, names, 25, std::chrono::milliseconds(200));
    print_load(s.what, attacked);
    std::printf("  stalling at the start: %d, reopened after the server let them go: %ld\n",
                stalling_at_start, stall.reopened());
  }
}

void login_figures(const std::string& user, const std::string& password, int count) {
  // The wrong password has the right one's length: a hash's cost grows with
  // the length of what it hashes.
  std::string wrong = password.empty() ? "x" : password;
  // Only the last character changes, and to one that must differ: "secret" becomes "secrex", and
  // "max" becomes "may". An empty password starts from "x" and becomes "y", since back() needs at
  // least one character.
  wrong.back() = wrong.back() == 'x' ? 'y' : 'x';
  struct Case {
    const char* what;
    std::string user, password;
  } cases[] = {
      {"right password", user, password},
      {"wrong password", user, wrong},
      {"unknown user", "no-such-user", password},
  };
  std::printf(
      "\nLogin as cimomd makes it (in this process, %d each, taking turns)\n"
      "%-20s %9s %9s %9s %8s\n",
      count, "", "mean ms", "p50 ms", "p99 ms", "accepted");
  constexpr std::size_t kCases = std::size(cases);
  Tally tallies[kCases];
  long accepted[kCases] = {};
  // Taking turns, so that a busy moment of the machine weighs on every case.
  for (int i = 0; i < count; ++i)
    for (std::size_t k = 0; k < kCases; ++k) {
      auto start = Clock::now();
      const cimxml::LoginResult result = cimom::ipmi_login(cases[k].user, cases[k].password);
      // The accepted count shows whether a row timed what its label says: if the right password is
      // accepted fewer than `count` times, its latencies include refused logins.
      accepted[k] += result.login == cimxml::Login::kAccepted ? 1 : 0;
      tallies[k].add(Clock::now() - start);
    }
  for (std::size_t k = 0; k < kCases; ++k) {
    const Tally& t = tallies[k];
    // Each case gets exactly one latency per round, so `count` is also the number of latencies
    // summed; it must be above 0 for the mean to be meaningful. The 0.0 start makes the sum a
    // double, where an int 0 would drop the fraction at every addition.
    const double mean = std::accumulate(t.latencies_ms.begin(), t.latencies_ms.end(), 0.0) / count;
    std::printf("%-20s %9.3f %9.3f %9.3f %8ld\n", cases[k].what, mean, t.percentile(50),
                t.percentile(99), accepted[k]);
  }
}

}  // namespace cimbench
