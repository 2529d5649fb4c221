// Level-filtered debug lines to a file or standard error (see debuglog.h).

#include "debuglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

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
  std::fprintf(dest, "%s<%d> %.*s\n", tag, level, static_cast<int>(line.size()), line.data());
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
