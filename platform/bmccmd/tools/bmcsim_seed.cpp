// bmcsim-seed FIXTURE: (re)creates the simulated BMC's state of the system
// root in BMC_SYSROOT from a fixture file.
// bmcsim-seed --check: checks, without changing it, that the root's state
// is there, intact and of this build's schema.
// Exit status 0 when seeded (or sound), 1 with the reason on standard error
// otherwise.

#include <cstdio>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmcsim-seed FIXTURE.json | --check\n");
    return 1;
  }
  std::string error;
  if (std::string_view(argv[1]) == "--check") {
    if (bmcsim::check_state(&error)) return 0;
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!bmcsim::seed_file(argv[1], &error)) {
    std::fprintf(stderr, "bmcsim-seed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
