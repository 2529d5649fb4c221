// cimbench: walks every served class of the registration, over CIM-XML to a
// running cimomd and in-process through om::ObjectManager, and prints per
// class and in total the requests, instances, median and 95th-percentile
// latency; then the peak resident memory, and the resident memory after
// 100 requests against after --requests of them (a leak shows as growth).
// A measuring tool, not a test: it passes no judgement.
//
//   cimbench [--url http://[USER:PASSWORD@]HOST:PORT] [--pid CIMOMD_PID]
//            [--root DIR] [--registration FILE] [--requests N]
//            [--no-http] [--no-local] [--no-walk] [--beside-stack]
//            [--sensors] [--get CLASS] [--enumerate CLASS]... [--load] [--login]
//            [--seconds S]
//
// --sensors, --get, --enumerate, --load and --login add focused figures
// (see focused.h): the numeric sensors' cost per sensor and GetInstance at
// 1, 4 and 16 clients (S seconds each, default 5), and the same GetInstance
// figures for any class (--get); EnumerateInstances of each class named by
// --enumerate and the time of a walk that enumerates every class (names and
// instances); bursts of 16, 64 and 200 clients and a client's requests
// while 64 connections of its own address stall, and while 1,000 of ten
// other addresses do; the cost of a login with the URL's credentials.  --no-walk leaves out the
// class walk (and the memory figures that replay it).
//
// The root (default $BMC_SYSROOT) gives the registration (its
// /etc/cimom/providers.reg), the providers for the in-process walk and the
// simulated BMC the logins are made on.  The in-process walk runs the
// providers in cimbench, with their start-up and clean-ups: on the root of
// a running stack (see stack_lock.h) it is refused unless --beside-stack
// says to make it there all the same.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bmc/sysroot.h"
#include "focused.h"
#include "http_walk.h"
#include "local_walk.h"
#include "measure.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "stack_lock.h"

namespace {

struct Options {
  std::string url = "http://127.0.0.1:5988";
  pid_t pid = 0;
  std::string root;
  std::string registration;
  long requests = 10000;
  bool http = true, local = true, walk = true;
  bool beside_stack = false;
  bool sensors = false, load = false, login = false;
  std::string get_class;
  std::vector<std::string> enumerate_classes;
  long seconds = 5;
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-http") {
      o->http = false;
    } else if (a == "--no-local") {
      o->local = false;
    } else if (a == "--no-walk") {
      o->walk = false;
    } else if (a == "--beside-stack") {
      o->beside_stack = true;
    } else if (a == "--sensors") {
      o->sensors = true;
    } else if (a == "--get" && (v = value())) {
      o->get_class = v;
    } else if (a == "--enumerate" && (v = value())) {
      o->enumerate_classes.push_back(v);
    } else if (a == "--load") {
      o->load = true;
    } else if (a == "--login") {
      o->login = true;
    } else if (a == "--seconds" && (v = value())) {
      o->seconds = std::atol(v);
    } else if (a == "--url" && (v = value())) {
      o->url = v;
    } else if (a == "--pid" && (v = value())) {
      o->pid = static_cast<pid_t>(std::atol(v));
    } else if (a == "--root" && (v = value())) {
      o->root = v;
    } else if (a == "--registration" && (v = value())) {
      o->registration = v;
    } else if (a == "--requests" && (v = value())) {
      o->requests = std::atol(v);
    } else {
      return false;
    }
  }
  return o->requests >= 100 && o->seconds > 0;
}

// The URL as it may be printed.
std::string without_credentials(const std::string& url) {
  const std::size_t scheme = url.find("://"), at = url.find('@');
  if (scheme == std::string::npos || at == std::string::npos) return url;
  return url.substr(0, scheme + 3) + url.substr(at + 1);
}

// The USER:PASSWORD of the URL ("" and "" without).
std::pair<std::string, std::string> credentials(const std::string& url) {
  const std::size_t scheme = url.find("://"), at = url.rfind('@');
  if (scheme == std::string::npos || at == std::string::npos) return {};
  const std::string both = url.substr(scheme + 3, at - scheme - 3);
  const std::size_t colon = both.find(':');
  if (colon == std::string::npos) return {both, ""};
  return {both.substr(0, colon), both.substr(colon + 1)};
}

// Every class with an instance provider, in its first namespace.
std::vector<cimbench::Target> targets(const om::Registry& registry) {
  std::vector<cimbench::Target> out;
  for (const om::ClassEntry& e : registry.classes())
    if ((e.kinds & om::kInstanceProvider) && !e.namespaces.empty())
      out.push_back({e.name, e.namespaces.front()});
  return out;
}

// Runs `replay` and prints the resident memory after 100 requests and after
// all of them.
template <class Replay>
void memory_growth(const char* who, pid_t pid, long requests, Replay&& replay) {
  long after_100 = -1, after_all = -1;
  replay(requests, [&](long n) {
    if (n == 100) after_100 = cimbench::memory_kb(pid, "VmRSS");
    if (n == requests) after_all = cimbench::memory_kb(pid, "VmRSS");
  });
  std::printf("%s resident memory: %ld kB after 100 requests, %ld kB after %ld (%+ld kB)\n", who,
              after_100, after_all, requests, after_all - after_100);
  std::printf("%s resident memory now: %ld kB anonymous, %ld kB of mapped files (libraries)\n", who,
              cimbench::memory_kb(pid, "RssAnon"), cimbench::memory_kb(pid, "RssFile"));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: cimbench [--url http://[USER:PASSWORD@]HOST:PORT] [--pid CIMOMD_PID]\n"
                 "                [--root DIR] [--registration FILE] [--requests N>=100]\n"
                 "                [--no-http] [--no-local] [--no-walk] [--beside-stack]\n"
                 "                [--sensors] [--get CLASS] [--enumerate CLASS]... [--load]\n"
                 "                [--login] [--seconds S]\n");
    return 1;
  }
  if (!o.root.empty()) setenv("BMC_SYSROOT", o.root.c_str(), 1);
  if (o.local && o.walk && !o.beside_stack) {
    const char* root = std::getenv("BMC_SYSROOT");
    if (std::optional<std::string> stack =
            root && *root ? cimbench::running_stack(root) : std::nullopt) {
      std::fprintf(stderr,
                   "cimbench: %s runs on %s; the in-process walk would run its providers "
                   "beside it: leave it out with --no-local, or make it all the same with "
                   "--beside-stack\n",
                   stack->c_str(), root);
      return 1;
    }
  }
  const std::string registration =
      o.registration.empty() ? bmc::rooted("/etc/cimom/providers.reg") : o.registration;
  om::Registry registry;
  if (om::Status st = registry.load_file(registration); !st.ok()) {
    std::fprintf(stderr, "cimbench: %s\n", st.message.c_str());
    return 1;
  }
  const std::vector<cimbench::Target> classes = targets(registry);
  std::printf("cimbench: %zu served classes from %s\n", classes.size(), registration.c_str());

  if (o.http && o.sensors)
    cimbench::sensor_figures(o.url, std::chrono::milliseconds(o.seconds * 1000));
  if (o.http && !o.get_class.empty())
    cimbench::get_figures(o.url, o.get_class, std::chrono::milliseconds(o.seconds * 1000));
  if (o.http && !o.enumerate_classes.empty())
    cimbench::enumerate_figures(o.url, o.enumerate_classes, classes);
  if (o.http && o.load) cimbench::load_figures(o.url);
  if (o.login) {
    auto [user, password] = credentials(o.url);
    cimbench::login_figures(user, password, 200);
  }

  if (o.http && o.walk) {
    cimbench::CimClient client(o.url);
    std::vector<cimbench::Call> calls;
    cimbench::print_table("CIM-XML walk (" + without_credentials(o.url) + ")",
                          cimbench::walk_http(client, classes, &calls));
    if (o.pid) {
      memory_growth("cimomd", o.pid, o.requests,
                    [&](long n, auto after) { cimbench::replay_http(client, calls, n, after); });
      std::printf("cimomd peak resident memory: %ld kB\n", cimbench::memory_kb(o.pid, "VmHWM"));
    }
  }

  if (o.local && o.walk) {
    om::ObjectManager manager(std::move(registry));
    manager.load_providers();
    std::vector<cimbench::LocalCall> calls;
    cimbench::print_table("In-process walk (om::ObjectManager)",
                          cimbench::walk_local(manager, classes, &calls));
    std::size_t objects_at_100 = 0;
    memory_growth("cimbench (in-process)", 0, o.requests, [&](long n, auto after) {
      cimbench::replay_local(manager, calls, n, [&](long made) {
        if (made == 100) objects_at_100 = om::live_object_count();
        after(made);
      });
    });
    std::printf("broker objects alive: %zu after 100 requests, %zu after %ld\n", objects_at_100,
                om::live_object_count(), o.requests);
    std::printf("cimbench peak resident memory: %ld kB\n", cimbench::memory_kb(0, "VmHWM"));
  }
  om::release_process_objects();
  return 0;
}
