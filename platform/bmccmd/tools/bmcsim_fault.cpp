// bmcsim-fault: tells the simulated BMC of the system root in BMC_SYSROOT
// to fail a command, from outside the process that runs it.
//
//   bmcsim-fault COMMAND[/TARGET] MODE [COUNT]   MODE: fail[=RESULT] | cc=CODE | timeout
//   bmcsim-fault COMMAND[/TARGET] clear          forget the fault of COMMAND
//   bmcsim-fault --clear-all                     forget every fault
//
// COUNT limits the fault to the next COUNT calls; without it the command
// fails until cleared.  COMMAND/TARGET narrows the fault to one target:
// "IPMICMD_GetSensorReading/3 timeout" makes sensor 3 silent.  Exit status 0
// on success, 1 otherwise.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bmcsim-fault COMMAND[/TARGET] fail[=RESULT]|cc=CODE|timeout [COUNT]\n"
               "       bmcsim-fault COMMAND[/TARGET] clear\n"
               "       bmcsim-fault --clear-all\n");
  return 1;
}

int done(bool ok, const std::string &error = "the simulated BMC's state cannot be written") {
  if (ok) return 0;
  std::fprintf(stderr, "bmcsim-fault: %s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--clear-all") return done(bmcsim::clear_faults());
  if (argc == 3 && std::string_view(argv[2]) == "clear") return done(bmcsim::clear_fault(argv[1]));
  if (argc != 3 && argc != 4) return usage();
  bmcsim::Fault fault;
  fault.command = argv[1];
  if (!bmcsim::parse_fault_mode(argv[2], &fault)) return usage();
  if (argc == 4) {
    char *end = nullptr;
    long count = std::strtol(argv[3], &end, 10);
    if (!end || *end != '\0' || count < 1) return usage();
    fault.count = static_cast<int>(count);
  }
  std::string error;
  bool ok = bmcsim::set_fault(fault, &error);
  return done(ok, error);
}
