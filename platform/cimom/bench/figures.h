// What the size benchmarks (hwbench, netbench) share: timing a request a
// few times, printing its figure, and running one in-process request in a
// scope of its own.
#ifndef CIMBENCH_FIGURES_H
#define CIMBENCH_FIGURES_H

#include <cmpidt.h>

#include <functional>
#include <string>

#include "measure.h"
#include "om/object_manager.h"

namespace cimbench {

// Runs `run` repeat times; the tally keeps each latency and the count of
// objects the last run reported.
Tally timed(const std::string& name, int repeat, const std::function<long()>& run);

// One line: count, unit, median, 95th percentile and the cost per unit.
void print_figure(const Tally& t, const char* unit);

// A path of a class of root/cimv2, without keys.
CMPIObjectPath* class_path(const char* cls);

// Serves the staged root in process (its registration and providers, waits
// of the simulated BMC cut to nothing) and runs `run` on it; throws
// std::runtime_error when the registration cannot be read.
void serve_root(const std::string& root, const std::function<void(om::ObjectManager&)>& run);

// One request in a scope of its own; the number of instances and paths it
// returned.  A failing request is reported on stderr by `who`.
long request(const char* who, const std::function<om::Status(const CMPIResult*)>& call);

}  // namespace cimbench

#endif  // CIMBENCH_FIGURES_H
