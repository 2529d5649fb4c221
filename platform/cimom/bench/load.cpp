// Load against a running cimomd (see load.h).

#include "load.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <mutex>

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

// A connected TCP socket, or -1.
int connect_to(const Endpoint& server) {
  const bool v6 = server.host.find(':') != std::string::npos;
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in in4{};
  sockaddr_in6 in6{};
  const sockaddr* address = nullptr;
  socklen_t size = 0;
  if (v6) {
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(server.port);
    inet_pton(AF_INET6, server.host.c_str(), &in6.sin6_addr);
    address = reinterpret_cast<const sockaddr*>(&in6);
    size = sizeof in6;
  } else {
    in4.sin_family = AF_INET;
    in4.sin_port = htons(server.port);
    inet_pton(AF_INET, server.host.c_str(), &in4.sin_addr);
    address = reinterpret_cast<const sockaddr*>(&in4);
    size = sizeof in4;
  }
  if (connect(fd, address, size) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// True when the server has closed the connection or answered on it.
bool dropped(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char buffer[512];
  return recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0 ||
         (errno != EAGAIN && errno != EWOULDBLOCK);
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

SlowLoris::SlowLoris(const Endpoint& server, int connections, std::chrono::milliseconds interval)
    : server_(server), connections_(connections), interval_(interval) {
  thread_ = std::thread([this] { run(); });
}

SlowLoris::~SlowLoris() {
  stop_ = true;
  thread_.join();
}

void SlowLoris::run() {
  const std::string start = "POST /cimom HTTP/1.1\r\nHost: " + server_.host + "\r\nX-Slow: ";
  std::vector<int> fds(static_cast<std::size_t>(connections_), -1);
  auto next_byte = Clock::now();
  while (!stop_.load()) {
    const bool trickle = Clock::now() >= next_byte;
    if (trickle) next_byte = Clock::now() + interval_;
    int open = 0;
    for (int& fd : fds) {
      if (fd >= 0 && (dropped(fd) || (trickle && !send_all(fd, "a")))) {
        close(fd);
        fd = -1;
        ++reopened_;
      }
      if (fd < 0 && (fd = connect_to(server_)) >= 0 && !send_all(fd, start)) {
        close(fd);
        fd = -1;
      }
      open += fd >= 0 ? 1 : 0;
    }
    open_ = open;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

void print_load(const std::string& what, const LoadFigures& f) {
  std::printf("%-44s %8ld %8ld %8ld %6ld %9.3f %9.3f %9.1f\n", what.c_str(), f.requests(),
              f.answered, f.refused, f.failed, f.latencies.percentile(50),
              f.latencies.percentile(99), f.seconds > 0 ? f.requests() / f.seconds : 0.0);
}

}  // namespace cimbench
