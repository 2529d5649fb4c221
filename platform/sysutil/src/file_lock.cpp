// Whole-file write locks held by the open file description (see sysutil.h).

#include "sysutil.h"

#include <fcntl.h>

#include <cerrno>

namespace {

int set_lock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  int rc;
  do {
    rc = fcntl(fd, F_OFD_SETLKW, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : -1;
}

}  // namespace

int file_lock_write(int fd) { return set_lock(fd, F_WRLCK); }

int file_unlock(int fd) { return set_lock(fd, F_UNLCK); }
