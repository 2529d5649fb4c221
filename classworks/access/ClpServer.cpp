// The CLP service's state: whether the CLP server daemon clpshelld runs, and
// starting and stopping it.
//
// Every command goes through the command runner, so under a system root it
// reaches only that root: /usr/local/bin/clpshelld is the root's daemon
// (which returns once it serves), and ps and killall see only the root's
// own daemons.  The probes read the process listing line by line, whole
// lines however long, so a listing line is never judged by a piece of it.
//
// A start or stop counts as done only when its command ran and exited with
// status 0, a reset only when the daemon was stopped (if it ran) and
// started again.  The daemon's scratch files (/tmp/smash*) are cleared
// before each start.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AccessCommon.h"
#include "ProtocolService.h"
#include "bmc/command.h"
#include "bmc/sleep.h"

namespace {

constexpr const char *kAlreadyRunning = "An instance of CLPSHELLD server is already running...!";
constexpr const char *kNotRunning = "CLPSHELLD server is not running currently...!";
constexpr const char *kInvalidState = "RequestedState value is Invalid";
constexpr const char *kStartFailed = "Failed to start the CLPSHELLD server";
constexpr const char *kStopFailed = "Failed to stop the CLPSHELLD server";

void set_message(char *message, const char *text) {
  if (message) std::snprintf(message, 64, "%s", text);
}

bool start_daemon() {
  bmc_system("rm -rf /tmp/smash*");
  return mgmt::command_succeeded(bmc_system("/usr/local/bin/clpshelld"));
}

// Ends the CLP sessions first (whether any was ended does not matter), then
// the daemon, each followed by the two seconds they take to go.
bool stop_daemon() {
  if (PH_IsClpshellRunning() == 0) {
    bmc_system("killall clpshell");
    bmc_sleep(2);
  }
  bool stopped = mgmt::command_succeeded(bmc_system("killall clpshelld"));
  bmc_sleep(2);
  return stopped;
}

int change_state(int state, char *message) {
  const bool running = PH_IsClpshelldRunning() == 0;
  bool done = false;
  switch (state) {
    case 2:
      if (running) {
        set_message(message, kAlreadyRunning);
        return -1;
      }
      done = start_daemon();
      if (!done) set_message(message, kStartFailed);
      break;
    case 3:
      if (!running) {
        set_message(message, kNotRunning);
        return -1;
      }
      done = stop_daemon();
      if (!done) set_message(message, kStopFailed);
      break;
    case 11:
      if (running && !stop_daemon()) {
        set_message(message, kStopFailed);
        return -1;
      }
      done = start_daemon();
      if (!done) set_message(message, kStartFailed);
      break;
    default:
      set_message(message, kInvalidState);
      return -1;
  }
  return done ? 0 : -1;
}

}  // namespace

int PH_IsClpshelldRunning(void) {
  try {
    return mgmt::process_listed("ps ax | grep clpshelld", "clpshelld") ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int PH_IsClpshellRunning(void) {
  try {
    return mgmt::process_listed("ps ax | grep clpshell", "clpshell", "pts") ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int PH_ChangeState_CLPProtocolService(int state, char *message) {
  try {
    return change_state(state, message);
  } catch (...) {
    return -1;
  }
}
