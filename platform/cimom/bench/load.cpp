// Load against a running cimomd (see load.h).

#include "load.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

namespace cimbench {

namespace {

using Clock = std::chrono::steady_clock;

// A request that gets no answer in this time counts as failed.
constexpr std::chrono::seconds kRequestLimit(20);

void record(LoadFigures& f, CimClient& client, bool ok, Clock::duration took) {
  f.latencies.add(took);
  if (ok)
    ++f.answered;
  else if (client.status() != 0)
    ++f.refused;
  else
    ++f.failed;
}

}  // namespace

Endpoint endpoint_of(const std::string& url) {
  Endpoint e;
  std::string rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
  if (std::size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  rest = rest.substr(0, rest.find('/'));
  std::size_t colon = rest.rfind(':');
  std::string host = rest.substr(0, colon);
  if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
  e.host = host;
  e.port = colon == std::string::npos
               ? 80
               : static_cast<std::uint16_t>(std::atoi(rest.c_str() + colon + 1));
  return e;
}

void LoadFigures::merge(const LoadFigures& other) {
  answered += other.answered;
  refused += other.refused;
  failed += other.failed;
  latencies.merge(other.latencies);
}

namespace {

// `clients` threads, each on a connection of its own, start together and
// send `call` while `more(sent so far)`; `meanwhile` runs on this thread
// after the start.
LoadFigures together(const std::string& url, const Call& call, int clients,
                     const std::function<bool(int)>& more, const std::function<void()>& meanwhile) {
  std::vector<LoadFigures> per(static_cast<std::size_t>(clients));
  std::latch ready(clients + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      CimClient client(url);
      client.set_timeout(kRequestLimit);
      std::string response;
      ready.arrive_and_wait();
      for (int n = 0; more(n); ++n) {
        auto start = Clock::now();
        bool ok = client.send(call, &response);
        record(per[static_cast<std::size_t>(i)], client, ok, Clock::now() - start);
      }
    });
  ready.arrive_and_wait();
  auto start = Clock::now();
  meanwhile();
  for (std::thread& t : threads) t.join();
  LoadFigures total;
  for (const LoadFigures& f : per) total.merge(f);
  total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total;
}

}  // namespace

LoadFigures burst(const std::string& url, const Call& call, int clients, int each) {
  return together(
      url, call, clients, [each](int sent) { return sent < each; }, [] {});
}

LoadFigures sustained(const std::string& url, const Call& call, int clients,
                      std::chrono::milliseconds duration) {
  std::atomic<bool> stop{false};
  return together(
      url, call, clients, [&](int) { return !stop.load(); },
      [&] {
        std::this_thread::sleep_for(duration);
        stop = true;
      });
}

LoadFigures one_by_one(const std::string& url, const Call& call, int count,
                       std::chrono::milliseconds pause) {
  LoadFigures f;
  auto begin = Clock::now();
  std::string response;
  for (int n = 0; n < count; ++n) {
    if (n) std::this_thread::sleep_for(pause);
    CimClient client(url);
    client.set_timeout(kRequestLimit);
    auto start = Clock::now();
    bool ok = client.send(call, &response);
    record(f, client, ok, Clock::now() - start);
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  return f;
}

void print_load(const std::string& what, const LoadFigures& f) {
  std::printf("%-44s %8ld %8ld %8ld %6ld %9.3f %9.3f %9.1f\n", what.c_str(), f.requests(),
              f.answered, f.refused, f.failed, f.latencies.percentile(50),
              f.latencies.percentile(99), f.seconds > 0 ? f.requests() / f.seconds : 0.0);
}

}  // namespace cimbench
