/*
 * Files and folders at paths where another local user could have put
 * something first.  The root's /tmp is writable by every user, so a link,
 * a pipe, a folder or a file of theirs may already stand at any name the
 * stack uses there; following the link would have the stack write where
 * its planter chose, and trusting the file would have it read what its
 * planter wrote.  So every such path is opened here: a symbolic link is
 * never followed, only a trusted regular file (or a private folder) is
 * used, a new file is created with O_EXCL so that nothing slips in between
 * the look and the creation, and every refusal is named in one line on
 * standard error ("<program>: refused <path>: <why>").  A path that is
 * simply missing is no refusal and says nothing.
 *
 * A trusted file is a regular file of this process's user or root with no
 * other name (a hard link to a file elsewhere is refused).  A private
 * folder is a folder of this process's user that no other user may enter.
 *
 * The stack's own files live in a private folder or under /var/run, where
 * no other user may write; the names in /tmp that peers outside the stack
 * rely on stay where they are, guarded by these same rules.  (Named pipes:
 * bmc/fifo.h, which judges by the same rules.)
 *
 * Paths are BMC paths, rooted under BMC_SYSROOT (bmc/sysroot.h).
 */
#ifndef BMC_TRUSTED_FILE_H
#define BMC_TRUSTED_FILE_H

#include <sys/types.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Opens the regular file at path.  flags: the access mode with any of
   O_CREAT, O_EXCL, O_TRUNC, O_APPEND and O_NONBLOCK; O_NOFOLLOW, O_CLOEXEC
   and O_NOCTTY are added.  With O_CREAT a missing file is made with mode
   (and O_EXCL); an existing file must be trusted, and O_TRUNC empties it
   only once it passed.  A descriptor, or -1 with errno: ENOENT missing
   (without O_CREAT), EEXIST present (with O_EXCL), ELOOP a link, EINVAL
   another kind of entry, EPERM an untrusted owner or a second name, or the
   error of the failed call. */
BMC_EXPORT int bmc_file_open(const char *path, int flags, mode_t mode);

/* Makes the folder at path private to this process's user (mode 0700), and
   any missing folders above it (mode 0755) as a fresh root needs; a folder
   already there must be a private folder.  0, or -1 with errno as
   bmc_file_open sets it. */
BMC_EXPORT int bmc_private_folder(const char *path);

BMC_END_C

#ifdef __cplusplus
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bmc {

/* The content of the trusted file at path, at most limit bytes; nullopt
   when it is missing, refused or unreadable. */
inline std::optional<std::string> read_file(std::string_view path, std::size_t limit = 65536) {
  const std::string p(path);
  int fd = bmc_file_open(p.c_str(), O_RDONLY, 0);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (text.size() > limit) text.resize(limit);
  return text;
}

/* Makes text the whole content of the file at path (made with mode when
   missing, emptied first when trusted); false when refused or not
   written. */
inline bool write_file(std::string_view path, std::string_view text, mode_t mode = 0644) {
  const std::string p(path);
  int fd = bmc_file_open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return false;
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace bmc
#endif

#endif /* BMC_TRUSTED_FILE_H */
