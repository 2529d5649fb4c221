// bmcsim-seed FIXTURE: (re)creates the simulated BMC's state of the system
// root in BMC_SYSROOT from a fixture file.  Exit status 0 when seeded, 1
// (with the reason on standard error) otherwise.

#include <cstdio>
#include <string>

#include "bmcsim/bmcsim.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmcsim-seed FIXTURE.json\n");
    return 1;
  }
  std::string error;
  if (!bmcsim::seed_file(argv[1], &error)) {
    std::fprintf(stderr, "bmcsim-seed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
