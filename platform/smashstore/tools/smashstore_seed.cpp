// smashstore-seed <fixture.json>: recreates the main, temporary and SMASH
// stores under the system root named by BMC_SYSROOT from a fixture file.

#include <cstdio>

#include "smashstore/seed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fixture.json>\n", argv[0]);
    return 2;
  }
  char error[512];
  if (smashstore_seed_file(argv[1], error, sizeof error) != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error);
    return 1;
  }
  return 0;
}
