// fuzzbench: cimomd's resident memory under fuzzed CIM-XML requests.  It
// starts this build's cimomd on a system root of its own that serves the
// CIM-XML front's test provider (the classes the fuzz corpus names), with
// authentication off, on a free loopback port; sends each seed request of
// the corpus once and reads the idle figure; then sends N mutations of the
// corpus (platform/cimxml/tests/fuzz, a fixed seed), from C clients at once
// (so that requests spread over the worker threads), each on a keep-alive
// connection, and prints cimomd's resident memory every --every requests
// and at the end, with the peak and how the requests were answered.  It
// stops cimomd and removes the root.  A measuring tool, not a test.
//
//   fuzzbench [--requests N] [--every N] [--clients C] [--seed S]
//             [--large-every K --large-bytes B] [-- CIMOMD_ARGS...]
//
// Defaults: 200000 requests, a line every 20000, 8 clients, seed 20240601.
// With --large-every, every K-th request is instead a large one of about B
// bytes: an enumeration whose property list holds small elements with
// five attributes each, the shape whose tree costs the most for its size.
// cimomd inherits the environment (MALLOC_ARENA_MAX, say).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/mutator.h"
#include "http_walk.h"
#include "measure.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  long requests = 200000;
  long every = 20000;
  int clients = 8;
  std::uint32_t seed = 20240601;
  long large_every = 0;
  std::size_t large_bytes = 0;
  std::vector<std::string> cimomd_args;
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--") {
      o->cimomd_args.assign(argv + i + 1, argv + argc);
      return true;
    }
    if (!v) return false;
    if (a == "--requests") {
      o->requests = std::atol(v);
    } else if (a == "--every") {
      o->every = std::atol(v);
    } else if (a == "--clients") {
      o->clients = std::atoi(v);
    } else if (a == "--large-every") {
      o->large_every = std::atol(v);
    } else if (a == "--large-bytes") {
      o->large_bytes = std::strtoul(v, nullptr, 10);
    } else if (a == "--seed") {
      o->seed = static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
    } else {
      return false;
    }
    ++i;
  }
  return o->requests > 0 && o->every > 0 && o->clients > 0 &&
         (o->large_every == 0) == (o->large_bytes == 0);
}

// cimomd on a root of its own, stopped (SIGTERM) and reaped, and the root
// removed, by the destructor.
class Cimomd {
 public:
  explicit Cimomd(const std::vector<std::string>& extra) {
    char pattern[] = "/tmp/fuzzbench.XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "usr/local/lib");
    fs::create_directories(root_ / "var/log");
    fs::create_symlink(FUZZBENCH_PROVIDER, root_ / "usr/local/lib/libcimxmltestprov.so");
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {FUZZBENCH_CIMOMD,
                                     "--root",
                                     root_.string(),
                                     "--registration",
                                     FUZZBENCH_REGISTRATION,
                                     "--classes",
                                     FUZZBENCH_DECLARATIONS,
                                     "--auth",
                                     "off",
                                     "--address",
                                     "127.0.0.1",
                                     "--port",
                                     "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
    char line[4096];
    const std::string serving = "serving CIM-XML on ";
    while (output_ && std::fgets(line, sizeof line, output_)) {
      const std::string text = line;
      std::fputs(("  " + text).c_str(), stdout);
      const std::size_t at = text.find(serving);
      if (at == std::string::npos) continue;
      url_ = text.substr(at + serving.size());
      url_ = url_.substr(0, url_.find("/cimom"));
      break;
    }
    if (url_.empty()) throw std::runtime_error("cimomd did not start");
    // The rest of its output is drained, so that it never blocks on it.
    drain_ = std::thread([this] {
      char rest[4096];
      while (std::fgets(rest, sizeof rest, output_)) {
      }
    });
  }

  ~Cimomd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (drain_.joinable()) drain_.join();
    if (output_) std::fclose(output_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  pid_t pid() const { return pid_; }
  const std::string& url() const { return url_; }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  std::string url_;
  std::thread drain_;
};

cimbench::Call call_of(const cimxml_fuzz::Seed& seed, std::string body) {
  return cimbench::Call{seed.method, seed.object, std::move(body)};
}

// The CPU time a process has used (user and system), in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis; utime and stime
  // are the 12th and 13th of them.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An EnumerateInstances of CimTest_Widget of about `bytes` bytes.
cimbench::Call large_call(std::size_t bytes) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
      "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ><IMETHODCALL "
      "NAME=\"EnumerateInstances\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE "
      "NAME=\"cimv2\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\"><CLASSNAME "
      "NAME=\"CimTest_Widget\"/></IPARAMVALUE><IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY>";
  const std::string tail = "</VALUE.ARRAY></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  const std::string item = "<VALUE a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>";
  std::string body = head;
  while (body.size() + item.size() + tail.size() <= bytes) body += item;
  return cimbench::Call{"EnumerateInstances", "root/cimv2", body + tail};
}

void print_memory(const char* what, long requests, pid_t pid) {
  std::printf("%-8s %8ld requests  RSS %7.1f MB  peak %7.1f MB\n", what, requests,
              cimbench::memory_kb(pid, "VmRSS") / 1024.0,
              cimbench::memory_kb(pid, "VmHWM") / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: fuzzbench [--requests N] [--every N] [--clients C] [--seed S] "
                 "[-- CIMOMD_ARGS...]\n");
    return 2;
  }
  try {
    const auto seeds = cimxml_fuzz::load_seeds(FUZZBENCH_SEEDS);
    Cimomd cimomd(o.cimomd_args);
    std::string response;
    {
      cimbench::CimClient client(cimomd.url());
      for (const cimxml_fuzz::Seed& seed : seeds) client.send(call_of(seed, seed.body), &response);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    print_memory("idle", 0, cimomd.pid());

    const cimbench::Call large = large_call(o.large_bytes);
    const double cpu_before = cpu_seconds(cimomd.pid());
    std::atomic<long> sent{0};
    std::mutex tally_mutex;
    std::map<long, long> statuses;  // HTTP status (0: none) -> requests
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < o.clients; ++c) {
      clients.emplace_back([&, c] {
        cimbench::CimClient client(cimomd.url());
        client.set_timeout(std::chrono::seconds(30));
        cimxml_fuzz::Mutator mutator(o.seed + static_cast<std::uint32_t>(c));
        std::map<long, long> mine;
        std::string answer;
        for (long n; (n = ++sent) <= o.requests;) {
          const cimxml_fuzz::Seed& seed = seeds[static_cast<std::size_t>(n) % seeds.size()];
          if (o.large_every > 0 && n % o.large_every == 0)
            client.send(large, &answer);
          else
            client.send(call_of(seed, mutator.mutate(seed, seeds)), &answer);
          ++mine[client.status()];
          if (n % o.every == 0) print_memory("fuzzed", n, cimomd.pid());
        }
        std::lock_guard<std::mutex> lock(tally_mutex);
        for (auto [status, count] : mine) statuses[status] += count;
      });
    }
    for (std::thread& t : clients) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    print_memory("end", o.requests, cimomd.pid());
    const double cpu = cpu_seconds(cimomd.pid()) - cpu_before;
    std::printf(
        "%ld requests in %.1f s (%.0f/s) from %d clients, cimomd's CPU %.1f s (%.0f us a request); "
        "answers:",
        o.requests, seconds, o.requests / seconds, o.clients, cpu, cpu * 1e6 / o.requests);
    for (auto [status, count] : statuses) std::printf(" %ld: %ld", status, count);
    std::printf("\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzzbench: %s\n", e.what());
    return 1;
  }
  return 0;
}
