/*
 * The system root.  Every absolute path that names a BMC location (/conf,
 * /etc, /tmp, /mnt, /proc/hexaloom, /usr/local, /dev/mtdblock*) is opened
 * through bmc_root_path, which puts the root from the environment variable
 * BMC_SYSROOT in front of it.  On a real BMC the variable is unset and paths
 * are used as they stand; on a workstation the staged root under build/
 * keeps every file the stack touches away from the machine's own.
 */
#ifndef BMC_SYSROOT_H
#define BMC_SYSROOT_H

#include <stddef.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* The root in force: BMC_SYSROOT without trailing slashes, or "" when unset. */
BMC_EXPORT const char *bmc_sysroot(void);

/* Writes the rooted form of path into out (n bytes) and returns out; returns
   NULL (out holding "") when it does not fit.  A relative path, and a path
   already inside the root, are copied unchanged. */
BMC_EXPORT char *bmc_root_path(const char *path, char *out, size_t n);

BMC_END_C

#ifdef __cplusplus
#include <string>
#include <string_view>

namespace bmc {
/* The rooted form of an absolute path. */
inline std::string rooted(std::string_view path) {
  char out[4096];
  std::string in(path);
  return bmc_root_path(in.c_str(), out, sizeof out) ? std::string(out) : std::string();
}
}  // namespace bmc
#endif

#endif /* BMC_SYSROOT_H */
