// Named pipes that are what they claim to be (see bmc/fifo.h).  The path is
// looked at with lstat before anything opens it, so that no device or file
// planted there is ever opened, and the descriptor is checked again with
// fstat, so that a swap between the two steps is caught.  What is refused
// is named on standard error (trust.h); a pipe that is simply missing, or
// has no reader yet, is no refusal and says nothing.

#include "bmc/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bmc/sysroot.h"
#include "trust.h"

namespace {

using bmc::trust::Expect;
using bmc::trust::fail;

// Refuses what st describes unless it is a pipe the caller may use; narrows
// the mode of the caller's own pipe when `reading` and fd is open.  0, or
// the errno of the refusal.
int check(const std::string &path, const struct stat &st, int fd, bool reading) {
  int error = 0;
  const char *why = bmc::trust::distrust(st, Expect::kFifo, &error);
  if (!why && reading && (st.st_mode & 0077) != 0) {
    if (st.st_uid != geteuid()) {
      error = EPERM;
      why = "a pipe of another user that others may write";
    } else if (fd >= 0 && fchmod(fd, BMC_FIFO_MODE) != 0) {
      error = EPERM;
      why = "a pipe open to others whose mode cannot be narrowed";
    }
  }
  if (why) bmc::trust::refuse(path, why);
  return why ? error : 0;
}

int open_checked(const std::string &path, int flags, bool reading) {
  struct stat before {};
  if (lstat(path.c_str(), &before) != 0) return -1;
  if (int error = check(path, before, -1, false)) return fail(error);
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat now {};
  if (fstat(fd, &now) != 0) return fail(errno, fd);
  if (now.st_dev != before.st_dev || now.st_ino != before.st_ino) {
    bmc::trust::refuse(path, "replaced while it was opened");
    return fail(EINVAL, fd);
  }
  if (int error = check(path, now, fd, reading)) return fail(error, fd);
  return fd;
}

}  // namespace

int bmc_fifo_prepare(const char *path) {
  if (!path) return fail(EINVAL);
  const std::string rooted = bmc::rooted(path);
  if (rooted.empty()) return fail(ENAMETOOLONG);
  if (mkfifo(rooted.c_str(), BMC_FIFO_MODE) != 0 && errno != EEXIST) return -1;
  // Made now or there before: either way it must pass the reader's checks,
  // which also set the exact mode whatever the umask took away or allowed.
  int fd = open_checked(rooted, O_RDONLY, true);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777) != BMC_FIFO_MODE) fchmod(fd, BMC_FIFO_MODE);
  close(fd);
  return 0;
}

int bmc_fifo_open(const char *path, int flags) {
  if (!path) return fail(EINVAL);
  const std::string rooted = bmc::rooted(path);
  if (rooted.empty()) return fail(ENAMETOOLONG);
  const int access = flags & O_ACCMODE;
  return open_checked(rooted, flags, access == O_RDONLY || access == O_RDWR);
}
