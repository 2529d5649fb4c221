// The focused figures (see figures.h).

#include "figures.h"

#include <cstdio>
#include <numeric>
#include <thread>

#include "ipmi_auth.h"
#include "load.h"

namespace cimbench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNamespace = "root/cimv2";

void load_header(const char* title) {
  std::printf("\n%s\n%-44s %8s %8s %8s %6s %9s %9s %9s\n", title, "", "requests", "answered",
              "refused", "failed", "p50 ms", "p99 ms", "req/s");
}

}  // namespace

void sensor_figures(const std::string& url, std::chrono::milliseconds duration) {
  CimClient client(url);
  std::string response;
  if (!client.send(intrinsic("EnumerateInstanceNames", kNamespace,
                             class_param("CIM_NumericSensor")),
                   &response)) {
    std::printf("\nCIM_NumericSensor: no names (%s)\n", response.c_str());
    return;
  }
  const std::vector<std::string> names = instance_names(response);
  std::printf("\nCIM_NumericSensor (%zu instances)\n", names.size());
  if (names.empty()) return;

  const Call enumerate =
      intrinsic("EnumerateInstances", kNamespace, class_param("CIM_NumericSensor"));
  Tally enumerations;
  long instances = 0;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    bool ok = client.send(enumerate, &response);
    enumerations.add(Clock::now() - start);
    if (!ok || !answer_ok(response)) ++enumerations.errors;
    instances = instance_count(response);
  }
  std::printf("EnumerateInstances: %ld instances, median %.3f ms of 5, %.3f ms per sensor, %ld "
              "errors\n",
              instances, enumerations.median(),
              instances ? enumerations.median() / static_cast<double>(instances) : 0.0,
              enumerations.errors);

  const Call get = intrinsic("GetInstance", kNamespace, instance_param(names.front()));
  load_header("GetInstance of one sensor, clients sending back to back");
  for (int clients : {1, 4, 16})
    print_load(std::to_string(clients) + " clients for " +
                   std::to_string(duration.count() / 1000.0).substr(0, 4) + " s",
               sustained(url, get, clients, duration));
}

void load_figures(const std::string& url) {
  const Call names = intrinsic("EnumerateInstanceNames", kNamespace, class_param("CIM_JobQueue"));
  load_header("EnumerateInstanceNames of CIM_JobQueue, clients starting together");
  for (int clients : {16, 64, 200})
    print_load(std::to_string(clients) + " clients x 5 requests (own connections)",
               burst(url, names, clients, 5));

  load_header("One client (a new connection per request, 200 ms apart) while others stall");
  print_load("no stalled connections", one_by_one(url, names, 25, std::chrono::milliseconds(200)));
  SlowLoris stall(endpoint_of(url), 64, std::chrono::seconds(3));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int open_at_start = stall.open();
  LoadFigures attacked = one_by_one(url, names, 25, std::chrono::milliseconds(200));
  print_load("64 slow-loris connections (a byte per 3 s)", attacked);
  std::printf("  slow connections open at the start: %d, reopened after the server dropped "
              "them: %ld\n",
              open_at_start, stall.reopened());
}

void login_figures(const std::string& user, const std::string& password, int count) {
  struct Case {
    const char* what;
    std::string user, password;
  } cases[] = {
      {"right password", user, password},
      {"wrong password", user, password + "-wrong"},
      {"unknown user", "no-such-user", password},
  };
  std::printf("\nLogin as cimomd makes it (in this process, %d each)\n%-20s %9s %9s %9s %8s\n",
              count, "", "mean ms", "p50 ms", "p99 ms", "accepted");
  for (const Case& c : cases) {
    Tally t;
    long accepted = 0;
    for (int i = 0; i < count; ++i) {
      auto start = Clock::now();
      accepted += cimom::ipmi_login(c.user, c.password) ? 1 : 0;
      t.add(Clock::now() - start);
    }
    const double mean =
        std::accumulate(t.latencies_ms.begin(), t.latencies_ms.end(), 0.0) / count;
    std::printf("%-20s %9.3f %9.3f %9.3f %8ld\n", c.what, mean, t.percentile(50),
                t.percentile(99), accepted);
  }
}

}  // namespace cimbench
