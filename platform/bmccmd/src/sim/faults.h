// Injected failures and the command log, as the commands see them.

#ifndef BMCSIM_FAULTS_H
#define BMCSIM_FAULTS_H

#include <optional>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"
#include "sim/db.h"

namespace bmcsim {

struct ActiveFault {
  FaultMode mode;
  int value;
};

// The name under which a fault hits command on one target alone
// ("COMMAND/TARGET").
std::string fault_key(std::string_view command, std::string_view target);

// The fault set for command, if any; a counted fault is used up by one call
// (inside the caller's transaction).
std::optional<ActiveFault> take_fault(Database &db, std::string_view command);

// Appends one command and its result to the log, which keeps the latest
// few thousand entries.
void log_call(Database &db, std::string_view command, int result);

}  // namespace bmcsim

#endif  // BMCSIM_FAULTS_H
