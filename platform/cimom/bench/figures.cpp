// The shared pieces of the size benchmarks (see figures.h).

#include "figures.h"

#include <cmpimacs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bmc/sysroot.h"
#include "om/recorder.h"
#include "om/scope.h"

namespace cimbench {

Tally timed(const std::string& name, int repeat, const std::function<long()>& run) {
  Tally t{name, {}, 0, 0};
  for (int i = 0; i < repeat; ++i) {
    auto start = std::chrono::steady_clock::now();
    // Each run overwrites the count, so it is the last run's and not a sum; with repeat at 0 it
    // stays 0.
    t.instances = run();
    t.add(std::chrono::steady_clock::now() - start);
  }
  return t;
}

void print_figure(const Tally& t, const char* unit) {
  // The median is in milliseconds, so the factor 1000 gives microseconds: 12 ms over 400 instances
  // prints 30.0 us. A count of 0 prints 0 instead of dividing by it.
  const double per = t.instances > 0 ? t.median() * 1000.0 / static_cast<double>(t.instances) : 0;
  std::printf("  %-46s %6ld %-9s median %9.2f ms  p95 %9.2f ms  %8.1f us per %s\n", t.name.c_str(),
              t.instances, unit, t.median(), t.p95(), per, unit);
}

CMPIObjectPath* class_path(const char* cls) {
  return CMNewObjectPath(om::broker(), "root/cimv2", cls, nullptr);
}

void serve_root(const std::string& root, const std::function<void(om::ObjectManager&)>& run) {
  // Both variables are set before the registration is read and the providers load. They replace
  // earlier values and stay set for the process after this returns.
  setenv("BMC_SYSROOT", root.c_str(), 1);
  setenv("BMC_SLEEP_SCALE", "0", 1);
  om::Registry registry;
  if (om::Status st = registry.load_file(bmc::rooted("/etc/cimom/providers.reg")); !st.ok())
    throw std::runtime_error(st.message);
  om::ObjectManager manager(std::move(registry));
  manager.load_providers();
  run(manager);
}

long request(const char* who, const std::function<om::Status(const CMPIResult*)>& call) {
  om::RequestScope scope;
  om::Recorder out;
  om::Status st = call(out);
  // A failure is only reported: whatever the recorder holds by then is still counted and returned.
  if (!st.ok()) std::fprintf(stderr, "%s: %s\n", who, st.message.c_str());
  return static_cast<long>(out.instances().size() + out.paths().size());
}

}  // namespace cimbench
