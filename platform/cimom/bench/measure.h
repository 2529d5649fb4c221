// What cimbench measures: request latencies per class, and the resident
// memory of a process, and how it prints them.
#ifndef CIMBENCH_MEASURE_H
#define CIMBENCH_MEASURE_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace cimbench {

// The requests of one class (or of everything).
struct Tally {
  std::string name;
  std::vector<double> latencies_ms;
  long instances = 0;
  long errors = 0;

  void add(std::chrono::steady_clock::duration took) {
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(took).count());
  }
  void merge(const Tally& other);
  double median() const { return percentile(50); }
  double p95() const { return percentile(95); }
  double percentile(double p) const;  // nearest rank; 0 with no requests
};

// Prints the table: one line per class, then the total.
void print_table(const std::string& title, const std::vector<Tally>& classes);

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 when unknown.
// pid 0 is this process.
long memory_kb(pid_t pid, const char* field);

}  // namespace cimbench

#endif  // CIMBENCH_MEASURE_H
