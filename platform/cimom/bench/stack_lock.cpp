// The running stack of a root (see stack_lock.h).

#include "stack_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace cimbench {

std::optional<std::string> running_stack(const std::string& root) {
  const int fd = open((root + "/.stack.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // A shared lock is refused only while run.sh holds its exclusive one.
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    close(fd);  // releases it
    return std::nullopt;
  }
  const bool held = errno == EWOULDBLOCK;
  std::string text;
  char buffer[256];
  for (ssize_t n; held && (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  if (!held) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "a stack that is starting" : text;
}

}  // namespace cimbench
