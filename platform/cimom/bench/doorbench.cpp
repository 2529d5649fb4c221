// doorbench: the administrator's answers while the door is attacked.  For
// each attack it sends --probes requests (EnumerateInstanceNames of
// CIM_JobQueue, which needs no BMC) as the administrator, one after the
// other, each from a loopback address it has not used before, and prints
// how many were answered as they should be and their 50th and 99th
// percentile and slowest latency:
//
//   none        nothing else going on
//   strangers   64 silent connections, one from each of 64 addresses, each
//               opened again as soon as the server lets it go
//   garbage     credentials that cannot be read, 8 a second from one address
//   account     300 connections of a valid account from 10 addresses, half
//               kept open idle after an answer, half feeding their body a
//               byte a second, each opened again once closed
//   stuck       32 EnumerateInstances of CIM_NumericSensor of that account
//               from two addresses while the simulated BMC leaves sensor
//               readings unanswered
//
//   doorbench [--url http://HOST:PORT] [--root DIR] [--probes N]
//             [--admin USER:PASSWORD] [--account USER:PASSWORD] [--only NAME]
//
// cimomd must run on a staged root (the root, default $BMC_SYSROOT, is
// where the sensor fault is set; the fault is cleared at the end).  Each
// attack runs only while its probes do.  A measuring tool, not a test: it
// passes no judgement.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base64.h"
#include "bmcsim/bmcsim.h"
#include "load.h"
#include "measure.h"
#include "stalled_clients.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Options {
  std::string url = "http://127.0.0.1:5988";
  std::string root;
  int probes = 50;
  std::string admin = "admin:fixture-admin";
  std::string account = "operator:fixture-operator";
  std::string only;
};

const std::string kJobQueueNames =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
    "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>"
    "<IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
    "<NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\">"
    "<CLASSNAME NAME=\"CIM_JobQueue\"/></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
const std::string kSensors =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
    "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>"
    "<IMETHODCALL NAME=\"EnumerateInstances\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
    "<NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\">"
    "<CLASSNAME NAME=\"CIM_NumericSensor\"/></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE>"
    "</CIM>";

// A POST /cimom of `method` with `body`; `authorization` the header's value.
std::string request(const std::string& authorization, const char* method, const std::string& body,
                    bool keep_alive = false) {
  return std::string("POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
         (keep_alive ? "" : "Connection: close\r\n") +
         "Content-Type: application/xml; charset=\"utf-8\"\r\nAuthorization: " + authorization +
         "\r\nCIMOperation: MethodCall\r\nCIMMethod: " + method +
         "\r\nCIMObject: root%2Fcimv2\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string basic(const std::string& credentials) {
  return "Basic " + testing_support::base64(credentials);
}

// A connection to the server from `source`; -1 when it cannot be made.
int connect_from(const cimbench::Endpoint& server, const std::string& source) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.port);
  inet_pton(AF_INET, server.host.c_str(), &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What comes back on `fd` until the server closes or `limit` passes.
std::string receive(int fd, milliseconds limit) {
  std::string out;
  const auto until = Clock::now() + limit;
  char buffer[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// One exchange on a new connection from `source`: the answer, or "".
std::string exchange(const cimbench::Endpoint& server, const std::string& source,
                     const std::string& bytes, milliseconds limit) {
  const int fd = connect_from(server, source);
  if (fd < 0) return "";
  std::string answer = send_all(fd, bytes) ? receive(fd, limit) : "";
  close(fd);
  return answer;
}

// An attack, running on its own threads from construction to destruction.
class Attack {
 public:
  virtual ~Attack() = default;
};

// 64 silent strangers, one an address, opened again when let go.
class Strangers : public Attack {
 public:
  explicit Strangers(const cimbench::Endpoint& server)
      : clients_({server.host, server.port, 64,
                  testing_support::StalledClients::loopback_sources(2, 64),
                  std::chrono::hours(1)}) {
    for (int i = 0; i < 500 && clients_.stalling() < 64; ++i)
      std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(1100));  // all of them past their first second
  }

 private:
  testing_support::StalledClients clients_;
};

// A loop on a thread of its own until destroyed.
class Loop : public Attack {
 public:
  explicit Loop(std::function<void(const std::atomic<bool>& running)> body)
      : thread_([this, body = std::move(body)] { body(running_); }) {}
  ~Loop() override {
    running_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> running_{true};
  std::thread thread_;
};

// Unreadable credentials, 8 a second from one address.
std::unique_ptr<Attack> garbage(const cimbench::Endpoint& server) {
  return std::make_unique<Loop>([server](const std::atomic<bool>& running) {
    const std::string bad = request("Basic !!!", "EnumerateInstanceNames", kJobQueueNames);
    for (auto next = Clock::now(); running; next += milliseconds(125)) {
      exchange(server, "127.0.0.2", bad, seconds(5));
      std::this_thread::sleep_until(next + milliseconds(125));
    }
  });
}

// 300 connections of a valid account from 10 addresses: the even ones idle
// after an answer on a kept connection, the odd ones feeding their body a
// byte a second; each opened again once the server closes it.
std::unique_ptr<Attack> account(const cimbench::Endpoint& server, const std::string& credentials) {
  return std::make_unique<Loop>([server, credentials](const std::atomic<bool>& running) {
    constexpr int kHeld = 300;
    const std::string full =
        request(basic(credentials), "EnumerateInstanceNames", kJobQueueNames, true);
    const std::string slow_start = full.substr(0, full.size() - kJobQueueNames.size() + 10);
    struct Slot {
      int fd = -1;
      bool answered = false;  // an idle one has had its answer
      std::size_t fed = 0;    // body bytes a slow one has sent
    };
    std::vector<Slot> slots(kHeld);
    auto open = [&](int i) {
      Slot& s = slots[static_cast<std::size_t>(i)];
      s = Slot{connect_from(server, "127.0.0." + std::to_string(2 + i % 10))};
      if (s.fd >= 0) send_all(s.fd, i % 2 ? std::string_view(slow_start) : full);
    };
    for (int i = 0; i < kHeld && running; ++i) open(i);
    auto next_byte = Clock::now() + seconds(1);
    while (running) {
      std::vector<pollfd> polled;
      for (const Slot& s : slots) polled.push_back({s.fd, POLLIN, 0});
      poll(polled.data(), polled.size(), 100);
      const bool feed = Clock::now() >= next_byte;
      if (feed) next_byte += seconds(1);
      for (int i = 0; i < kHeld; ++i) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        char buffer[16384];
        bool gone = s.fd < 0;
        if (!gone && (polled[static_cast<std::size_t>(i)].revents & (POLLIN | POLLHUP | POLLERR))) {
          const ssize_t n = recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          gone = n <= 0 || s.answered || i % 2;
          s.answered = true;
        }
        if (!gone && feed && i % 2 && s.fed < 10)
          gone = !send_all(s.fd, std::string_view(full).substr(slow_start.size() + s.fed++, 1));
        if (gone) {
          if (s.fd >= 0) close(s.fd);
          open(i);
        }
      }
    }
    for (Slot& s : slots)
      if (s.fd >= 0) close(s.fd);
  });
}

// 32 sensor enumerations of the account from two addresses while sensor
// readings go unanswered; the fault is cleared when the attack ends.
class Stuck : public Attack {
 public:
  Stuck(const cimbench::Endpoint& server, const std::string& credentials) {
    bmcsim::Fault silent{"IPMICMD_GetSensorReading", bmcsim::FaultMode::kTimeout, 0, -1};
    std::string error;
    if (!bmcsim::set_fault(silent, &error))
      std::fprintf(stderr, "doorbench: the sensor fault was not set: %s\n", error.c_str());
    const std::string sensors = request(basic(credentials), "EnumerateInstances", kSensors);
    for (int i = 0; i < 32; ++i) {
      const int fd = connect_from(server, i % 2 ? "127.0.0.2" : "127.0.0.3");
      if (fd >= 0 && send_all(fd, sensors)) fds_.push_back(fd);
    }
    // Past the long-request time twice: workers replaced, and as many more
    // started as the account may hold.
    std::this_thread::sleep_for(milliseconds(2500));
  }
  ~Stuck() override {
    bmcsim::clear_faults();
    for (int fd : fds_) close(fd);
  }

 private:
  std::vector<int> fds_;
};

// The administrator's probes, each from an address of its own (127.0.N.x).
cimbench::LoadFigures probe(const cimbench::Endpoint& server, const Options& o, int network) {
  const std::string names = request(basic(o.admin), "EnumerateInstanceNames", kJobQueueNames);
  cimbench::LoadFigures f;
  const auto start = Clock::now();
  for (int i = 0; i < o.probes; ++i) {
    const std::string source =
        "127.0." + std::to_string(network) + "." + std::to_string(1 + i % 250);
    const auto asked = Clock::now();
    const std::string answer = exchange(server, source, names, seconds(70));
    f.latencies.add(Clock::now() - asked);
    if (answer.empty())
      ++f.failed;
    else if (answer.rfind("HTTP/1.1 200", 0) == 0 &&
             answer.find("CLP Service JobQueue") != std::string::npos)
      ++f.answered;
    else
      ++f.refused;
    std::this_thread::sleep_for(milliseconds(100));
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return f;
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--url") {
      o->url = value;
    } else if (name == "--root") {
      o->root = value;
    } else if (name == "--probes") {
      o->probes = std::atoi(value);
    } else if (name == "--admin") {
      o->admin = value;
    } else if (name == "--account") {
      o->account = value;
    } else if (name == "--only") {
      o->only = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o->probes > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: doorbench [--url http://HOST:PORT] [--root DIR] [--probes N]\n"
                 "                 [--admin USER:PASSWORD] [--account USER:PASSWORD] "
                 "[--only NAME]\n");
    return 1;
  }
  if (!o.root.empty()) setenv("BMC_SYSROOT", o.root.c_str(), 1);
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2048) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2048);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const cimbench::Endpoint server = cimbench::endpoint_of(o.url);
  struct Scenario {
    const char* name;
    std::function<std::unique_ptr<Attack>()> start;
  } scenarios[] = {
      {"none", [] { return std::unique_ptr<Attack>(); }},
      {"strangers", [&] { return std::make_unique<Strangers>(server); }},
      {"garbage", [&] { return garbage(server); }},
      {"account", [&] { return account(server, o.account); }},
      {"stuck", [&] { return std::make_unique<Stuck>(server, o.account); }},
  };
  std::printf("the administrator's answers (%d probes, each from a new address) under:\n",
              o.probes);
  int network = 10;
  for (const Scenario& s : scenarios) {
    if (!o.only.empty() && o.only != s.name) continue;
    cimbench::LoadFigures f;
    {
      std::unique_ptr<Attack> attack = s.start();
      f = probe(server, o, network++);
    }
    std::printf(
        "  %-10s answered %ld/%d (refused %ld, no answer %ld)  p50 %.0f ms  p99 %.0f ms  "
        "slowest %.0f ms\n",
        s.name, f.answered, o.probes, f.refused, f.failed, f.latencies.percentile(50),
        f.latencies.percentile(99), f.latencies.percentile(100));
    std::fflush(stdout);
  }
  return 0;
}
