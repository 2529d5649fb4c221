// copyFile: one configuration file copied whole (see confkeep.h).
//
// The copy is written to a new file beside the destination and renamed over
// it, so a reader never sees half a file, a link planted at the destination
// is replaced rather than written through, and the new file is given the
// source's mode before it holds any data.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmc/sysroot.h"
#include "confkeep.h"

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool copy_data(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// A new empty file beside the destination, readable by its owner only;
// its name in *temp.
int temporary_beside(const std::string &destination, std::string *temp) {
  *temp = destination + ".cpXXXXXX";
  return mkostemp(temp->data(), O_CLOEXEC);
}

int copy_link(const std::string &from, const std::string &to) {
  std::vector<char> target(4096);
  ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
  if (n < 0) return -1;
  target[static_cast<size_t>(n)] = '\0';
  std::string temp;
  Fd placeholder(temporary_beside(to, &temp));
  if (placeholder.get() < 0) return -1;
  unlink(temp.c_str());
  if (symlink(target.data(), temp.c_str()) != 0) return -1;
  if (rename(temp.c_str(), to.c_str()) != 0) {
    unlink(temp.c_str());
    return -1;
  }
  return 0;
}

int copy_regular(const std::string &from, const std::string &to) {
  Fd source(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (source.get() < 0 || fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::string temp;
  Fd copy(temporary_beside(to, &temp));
  if (copy.get() < 0) return -1;
  // The superuser keeps the owner too; where it cannot, the mode still protects.
  if (geteuid() == 0) static_cast<void>(fchown(copy.get(), st.st_uid, st.st_gid) == 0);
  bool ok = fchmod(copy.get(), st.st_mode & 07777) == 0 && copy_data(source.get(), copy.get()) &&
            fsync(copy.get()) == 0;
  ok = close(copy.release()) == 0 && ok;
  if (!ok || rename(temp.c_str(), to.c_str()) != 0) {
    unlink(temp.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int copyFile(const char *source, const char *destination) {
  if (!source || !destination || !*source || !*destination) return -1;
  try {
    std::string from = bmc::rooted(source), to = bmc::rooted(destination);
    if (from.empty() || to.empty()) return -1;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) return copy_link(from, to);
    return copy_regular(from, to);
  } catch (...) {
    return -1;
  }
}
