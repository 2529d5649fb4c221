// confcarry MODE: 1 after a configuration reset, 2 during a firmware update
// (see ConfCarry.h).  The exit status is always 0: the reset and update
// scripts that run the program go on whatever it did, so a failure is only
// told in the debug log (naming the file or command and what failed), and a
// wrong command line ends the program at once, having done nothing.

#include <iniparser.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConfCarry.h"
#include "bmc/sysroot.h"

CoreFeatures g_corefeatures;

namespace confcarry {
Run g_run;
}

using namespace confcarry;

namespace {

constexpr int kReset = 1;
constexpr int kUpdate = 2;

bool parse_mode(const char *text, int *mode) {
  const char *end = text + std::strlen(text);
  auto [at, error] = std::from_chars(text, end, *mode);
  return error == std::errc() && at == end && (*mode == kReset || *mode == kUpdate);
}

void get_list(int (*source)(PreserveEntry **, int *)) {
  if (source(&g_run.list, &g_run.count) != 0) {
    log_error({}, "No preservation list: nothing is preserved\n");
    g_run.list = nullptr;
    g_run.count = 0;
  }
}

}  // namespace

// The number of BMC instances is the number of sections of the tree's
// BMC.conf.  Without a BMC.conf that can be read the count stays 0, so no
// selector runs: which BMCn folders hold what is not known, and resetting
// BMC1 on a guess would wipe configuration the list may mean to keep.
int CountBmcInstances(const char *directory) {
  g_run.instances = 0;
  std::string path = bmc::rooted(std::string(directory) + "/BMC.conf");
  dictionary *ini = iniparser_load(path.c_str());
  if (!ini) {
    log_error({}, "BMC.conf File is not Found\n");
    return -1;
  }
  g_run.instances = iniparser_getnsec(ini);
  iniparser_freedict(ini);
  return 0;
}

int main(int argc, char **argv) {
  int mode = 0;
  if (argc != 2 || !parse_mode(argv[1], &mode)) {
    std::fprintf(stderr, "usage: confcarry 1|2   (1: configuration reset, 2: firmware update)\n");
    return 0;
  }
  RetrieveCoreFeatures(&g_corefeatures);

  if (mode == kReset) {
    CountBmcInstances("/conf");
    get_list(GetFileOverride);
    log_runtime({}, "ZOQ Preserve Conf Count : %d\n", g_run.count);
    for (int i = 0; i < g_run.count; ++i) {
      const PreserveEntry &e = g_run.list[i];
      log_runtime({}, "preserve Value@%d Selector : %d\t Filename : %.255s\t Status : %d\n", i,
                  e.Selector, e.FileName, e.Status);
    }
    ResetNonPreserved();
  } else {
    CountBmcInstances("/mnt/oldconf");
    get_list(GetFileOverrideForUpdate);
    CarryPreserved();
  }

  std::free(g_run.list);
  return 0;
}
