// The system root: BMC_SYSROOT read once per call (tests change it between
// cases), trailing slashes dropped, "" when unset.

#include "bmc/sysroot.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

thread_local std::string g_root;

}  // namespace

const char *bmc_sysroot(void) {
  const char *env = std::getenv("BMC_SYSROOT");
  g_root = env ? env : "";
  while (!g_root.empty() && g_root.back() == '/') g_root.pop_back();
  return g_root.c_str();
}

char *bmc_root_path(const char *path, char *out, size_t n) {
  if (!out || n == 0) return nullptr;
  out[0] = '\0';
  if (!path) return nullptr;
  std::string root = bmc_sysroot();
  std::string result;
  size_t rl = root.size();
  bool inside =
      rl && std::strncmp(path, root.c_str(), rl) == 0 && (path[rl] == '\0' || path[rl] == '/');
  if (root.empty() || path[0] != '/' || inside)
    result = path;
  else
    result = root + path;
  if (result.size() + 1 > n) return nullptr;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}
