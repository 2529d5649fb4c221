// Files and private folders that are what they claim to be (see
// bmc/trusted_file.h).  The path is looked at with lstat before anything
// opens it, the open never follows a link and never blocks on a pipe, and
// the descriptor is checked again with fstat, so that a swap between the
// two steps is caught.  A file is emptied only after it passed.

#include "bmc/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "bmc/sysroot.h"
#include "trust.h"

namespace {

using bmc::trust::Expect;
using bmc::trust::fail;

// 0 when st is trusted where `expect` belongs, else the errno of the
// refusal, which is logged.
int judge(const std::string &path, const struct stat &st, Expect expect) {
  int error = 0;
  const char *why = bmc::trust::distrust(st, expect, &error);
  if (!why) return 0;
  bmc::trust::refuse(path, why);
  return error;
}

// Opens the file that lstat found as `before`; flags without O_CREAT,
// O_EXCL and O_TRUNC.
int open_existing(const std::string &path, const struct stat &before, int flags, bool truncate) {
  int fd = open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) bmc::trust::refuse(path, "a symbolic link, not followed");
    return -1;
  }
  struct stat now {};
  if (fstat(fd, &now) != 0) return fail(errno, fd);
  if (now.st_dev != before.st_dev || now.st_ino != before.st_ino) {
    bmc::trust::refuse(path, "replaced while it was opened");
    return fail(EINVAL, fd);
  }
  if (int error = judge(path, now, Expect::kFile)) return fail(error, fd);
  if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return fail(errno, fd);
  if (truncate && ftruncate(fd, 0) != 0) return fail(errno, fd);
  return fd;
}

}  // namespace

int bmc_file_open(const char *path, int flags, mode_t mode) {
  if (!path) return fail(EINVAL);
  const std::string rooted = bmc::rooted(path);
  if (rooted.empty()) return fail(ENAMETOOLONG);
  const bool create = flags & O_CREAT, exclusive = flags & O_EXCL, truncate = flags & O_TRUNC;
  const int base = (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  // A file that appears between the look and the creation is looked at
  // again, and judged like any other.
  for (int look = 0; look < 2; ++look) {
    struct stat before {};
    if (lstat(rooted.c_str(), &before) != 0) {
      if (errno != ENOENT || !create) return -1;
      int fd = open(rooted.c_str(), base | O_CREAT | O_EXCL, mode);
      if (fd >= 0 || errno != EEXIST || exclusive) return fd;
      continue;
    }
    if (int error = judge(rooted, before, Expect::kFile)) return fail(error);
    if (exclusive) return fail(EEXIST);
    return open_existing(rooted, before, base, truncate);
  }
  return fail(EEXIST);
}

int bmc_private_folder(const char *path) {
  if (!path) return fail(EINVAL);
  const std::string rooted = bmc::rooted(path);
  if (rooted.empty()) return fail(ENAMETOOLONG);
  int made = mkdir(rooted.c_str(), 0700);
  if (made != 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(rooted).parent_path(), ec);
    if (ec) return fail(ec.value());
    made = mkdir(rooted.c_str(), 0700);
  }
  if (made == 0) return 0;
  if (errno != EEXIST) return -1;
  struct stat st {};
  if (lstat(rooted.c_str(), &st) != 0) return -1;
  if (int error = judge(rooted, st, Expect::kFolder)) return fail(error);
  return 0;
}
