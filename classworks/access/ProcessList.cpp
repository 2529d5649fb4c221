// Looking for a sibling daemon in the process listing, and whether a
// command succeeded (AccessCommon.h).

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AccessCommon.h"
#include "bmc/command.h"

namespace mgmt {

// Returns 0 once the command has started, whether or not anything matched; the match, with both
// words on one line, is reported only through *found.
int probe_process(const char *command, const char *word, const char *also, bool *found) {
  if (!command || !word || !found) return -1;
  FILE *out = bmc_popen(command, "r");
  if (!out) return -1;
  *found = false;
  char *line = nullptr;
  std::size_t size = 0;
  while (getline(&line, &size, out) != -1) {
    // A listing piped through grep can show that grep itself, whose arguments contain the searched
    // word.
    if (std::strstr(line, "grep")) continue;
    if (std::strstr(line, word) && (!also || std::strstr(line, also))) *found = true;
  }
  // getline allocates and regrows this one buffer across iterations, so it is freed once, after
  // the loop.
  std::free(line);
  bmc_pclose(out);
  return 0;
}

// A command that cannot be started reads as not listed.
bool process_listed(const char *command, const char *word, const char *also) {
  bool found = false;
  return probe_process(command, word, also, &found) == 0 && found;
}

bool command_succeeded(int wait_status) {
  // The -1 test comes first because -1 is no wait status to decode; death by signal also counts as
  // failure.
  return wait_status != -1 && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

}  // namespace mgmt
