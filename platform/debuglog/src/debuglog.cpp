// Level-filtered debug lines to a file or standard error (see debuglog.h).

#include "debuglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "bmc/logtime.h"

namespace {

std::mutex g_mutex;

int threshold() {
  const char *env = std::getenv("BMC_DEBUGLOG_LEVEL");
  int level = env ? std::atoi(env) : 132;
  return level & 7;
}

void write_line(int level, const char *tag, const char *format, va_list args) {
  if ((level & 7) > threshold() || !format) return;
  std::lock_guard lock(g_mutex);
  const char *path = std::getenv("BMC_DEBUGLOG_FILE");
  FILE *out = path && *path ? std::fopen(path, "a") : nullptr;
  FILE *dest = out ? out : stderr;
  // Messages carry their own newlines, sometimes leading ones; print each
  // as exactly one line.
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  std::string_view line = text;
  while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // A line to a file of its own carries its time; standard error is the
  // log of the program, which stamps its lines itself where it is kept
  // (logstamp).
  char stamp[BMC_LOG_TIME_LENGTH + 2] = "";
  if (out && bmc_log_time(stamp, sizeof stamp - 1)) std::strcat(stamp, " ");
  std::fprintf(dest, "%s%s<%d> %.*s\n", stamp, tag, level, static_cast<int>(line.size()),
               line.data());
  if (out) std::fclose(out);
}

}  // namespace

void IDBG_LINUXAPP_DbgOut(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  write_line(level, "dbg", format, args);
  va_end(args);
}

void IDBG_LINUXAPP_Runtime_DbgOut(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  write_line(level, "rt", format, args);
  va_end(args);
}
