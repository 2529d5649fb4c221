// Run-time log lines appended to a file (see runlog.h), each beginning with
// its time (bmc/logtime.h).  Each line is opened, written and closed on its
// own, so processes and threads that share the file never interleave within
// a line.

#include "runlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmc/logtime.h"
#include "bmc/sysroot.h"

namespace {

int threshold() {
  const char *env = std::getenv("BMC_RUNLOG_LEVEL");
  return env && *env ? std::atoi(env) : 7;
}

std::string log_path() {
  const char *env = std::getenv("BMC_RUNLOG_FILE");
  return env && *env ? std::string(env) : bmc::rooted("/var/log/runlog.log");
}

}  // namespace

int rt_log_init(void) { return 0; }

void _rt_log(const char *source, int line, const char *facility, const char *topic, int level,
             const char *format, ...) {
  if (!format || level > threshold()) return;
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char stamp[BMC_LOG_TIME_LENGTH + 1];
  bmc_log_time(stamp, sizeof stamp);
  char text[1312];
  int n = std::snprintf(text, sizeof text, "%s %s.%s %s:%d: %s\n", stamp, facility ? facility : "-",
                        topic ? topic : "-", source ? source : "-", line, message);
  if (n < 0) return;
  size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
  text[length - 1] = '\n';  // a cut line still ends its line
  int fd = open(log_path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, text, length);
  (void)written;
  close(fd);
}
