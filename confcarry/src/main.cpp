// confcarry MODE: 1 after a configuration reset, 2 during a firmware update
// (see ConfCarry.h).  Exit status 0 when everything that was to be done was
// done, 1 when something failed (each failure is in the debug log), 2 for a
// wrong command line.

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

// Counts the BMC instances of the tree's BMC.conf into g_run.instances.
// A BMC.conf that cannot be read, or that has no section, counts as the one
// BMC every board has: the items of BMC1 are still reset or carried, rather
// than all of them dropped without a word.
void count_instances(const char *directory) {
  CountBmcInstances(directory);
  if (g_run.instances <= 0) {
    log_error({}, "%s/BMC.conf names no BMC: handling BMC1 alone\n", directory);
    g_run.instances = 1;
  }
}

void get_list(int (*source)(PreserveEntry **, int *)) {
  if (source(&g_run.list, &g_run.count) != 0) {
    log_error({}, "No preservation list: nothing is preserved\n");
    g_run.failed = true;
    g_run.list = nullptr;
    g_run.count = 0;
  }
}

}  // namespace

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
    return 2;
  }
  RetrieveCoreFeatures(&g_corefeatures);

  if (mode == kReset) {
    count_instances("/conf");
    get_list(GetFileOverride);
    log_runtime({}, "ZOQ Preserve Conf Count : %d\n", g_run.count);
    for (int i = 0; i < g_run.count; ++i) {
      const PreserveEntry &e = g_run.list[i];
      log_runtime({}, "preserve Value@%d Selector : %d\t Filename : %.255s\t Status : %d\n", i,
                  e.Selector, e.FileName, e.Status);
    }
    ResetNonPreserved();
  } else {
    count_instances("/mnt/oldconf");
    get_list(GetFileOverrideForUpdate);
    CarryPreserved();
  }

  std::free(g_run.list);
  return g_run.failed ? 1 : 0;
}
