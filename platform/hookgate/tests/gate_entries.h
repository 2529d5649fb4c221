// The table of the gate's entry points for its tests: how each CIM_<Name>
// is called as the providers call it, which commands of the simulated BMC
// it must run, and what else it must answer or change.

#ifndef HOOKGATE_TESTS_GATE_ENTRIES_H
#define HOOKGATE_TESTS_GATE_ENTRIES_H

#include <functional>
#include <string>
#include <vector>

#include "gate_root.h"
#include "hookgate.h"

namespace gate_entries {

struct Ctx {
  IPMISession s{};  // open on the simulated BMC
  GateRoot *root = nullptr;
};

struct Entry {
  const char *name;                   // CIM_<name>
  std::vector<std::string> commands;  // simulated-BMC commands, in order
  bool exact;                         // the commands and nothing else
  std::function<int(Ctx &)> call;
  std::function<void(Ctx &)> check = nullptr;
  int result = 0;
};

// The IPMI hooks (sessions to DNS), in an order the simulated server's state
// allows (the host is on at first).
std::vector<Entry> ipmi_entries();
// The hooks of the other platform libraries, and the services and firmware
// hooks, in order too (an update's steps follow each other).
std::vector<Entry> platform_entries();

}  // namespace gate_entries

#endif  // HOOKGATE_TESTS_GATE_ENTRIES_H
