// smashstore-seed FIXTURE.json: recreates the main, temporary and SMASH
// stores under the system root named by BMC_SYSROOT from a fixture file.
// smashstore-seed --check: checks, without changing anything, that the
// root's main and SMASH stores are there, intact and of this build's
// format.  Exit status 0 when done (or sound), 1 with the reason on
// standard error, 2 for a wrong command line.

#include <cstdio>
#include <cstring>

#include "smashstore/seed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FIXTURE.json | --check\n", argv[0]);
    return 2;
  }
  char error[512];
  const bool check = std::strcmp(argv[1], "--check") == 0;
  if ((check ? smashstore_check_stores(error, sizeof error)
             : smashstore_seed_file(argv[1], error, sizeof error)) != 0) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  return 0;
}
