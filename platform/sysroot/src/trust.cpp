// The rules of trust.h.  An entry's owner is trusted when it is this
// process's user or root, who can replace anything anyway; a folder meant
// to be private must be this user's own and closed to everyone else.

#include "trust.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace bmc::trust {
namespace {

const char *kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "an entry of unknown kind";
}

bool has_kind(mode_t mode, Expect expect) {
  switch (expect) {
    case Expect::kFile:
      return S_ISREG(mode);
    case Expect::kFifo:
      return S_ISFIFO(mode);
    case Expect::kFolder:
      return S_ISDIR(mode);
  }
  return false;
}

const char *why(int error, const char *text, int *out) {
  *out = error;
  return text;
}

}  // namespace

const char *distrust(const struct stat &st, Expect expect, int *error) {
  if (S_ISLNK(st.st_mode)) return why(ELOOP, "a symbolic link, not followed", error);
  if (!has_kind(st.st_mode, expect)) return why(EINVAL, kind_of(st.st_mode), error);
  const uid_t me = geteuid();
  if (expect == Expect::kFolder) {
    if (st.st_uid != me) return why(EPERM, "a folder of another user", error);
    if (st.st_mode & 077) return why(EPERM, "a folder open to other users", error);
    return nullptr;
  }
  if (st.st_uid != me && st.st_uid != 0) return why(EPERM, "owned by another user", error);
  if (expect == Expect::kFile && st.st_nlink != 1)
    return why(EPERM, "a file with another name (a hard link)", error);
  return nullptr;
}

void refuse(const std::string &path, const char *why) {
  // One write, so that lines of several threads or processes never mix.
  char line[1024];
  int n = std::snprintf(line, sizeof line, "%s: refused %s: %s\n", program_invocation_short_name,
                        path.c_str(), why);
  if (n < 0) return;
  if (static_cast<size_t>(n) >= sizeof line) {
    n = sizeof line - 1;
    line[n - 1] = '\n';
  }
  const int saved = errno;
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n));
  errno = saved;
}

int fail(int error, int fd) {
  if (fd >= 0) close(fd);
  errno = error;
  return -1;
}

}  // namespace bmc::trust
