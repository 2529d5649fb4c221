// Latency tallies, their table and the memory readings (see measure.h).

#include "measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace cimbench {

void Tally::merge(const Tally& other) {
  latencies_ms.insert(latencies_ms.end(), other.latencies_ms.begin(), other.latencies_ms.end());
  instances += other.instances;
  errors += other.errors;
}

double Tally::percentile(double p) const {
  if (latencies_ms.empty()) return 0;
  std::vector<double> sorted = latencies_ms;
  std::sort(sorted.begin(), sorted.end());
  std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void print_table(const std::string& title, const std::vector<Tally>& classes) {
  std::printf("\n%s\n", title.c_str());
  std::printf("%-46s %8s %9s %9s %9s %6s\n", "class", "requests", "instances", "median ms",
              "p95 ms", "errors");
  Tally total{"total", {}, 0, 0};
  for (const Tally& t : classes) {
    std::printf("%-46s %8zu %9ld %9.3f %9.3f %6ld\n", t.name.c_str(), t.latencies_ms.size(),
                t.instances, t.median(), t.p95(), t.errors);
    total.merge(t);
  }
  std::printf("%-46s %8zu %9ld %9.3f %9.3f %6ld\n", total.name.c_str(), total.latencies_ms.size(),
              total.instances, total.median(), total.p95(), total.errors);
}

long memory_kb(pid_t pid, const char* field) {
  std::ifstream in(pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::istringstream value(line.substr(prefix.size()));
    long kb = -1;
    value >> kb;
    return kb;
  }
  return -1;
}

}  // namespace cimbench
