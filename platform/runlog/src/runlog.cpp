// The run-time log (see runlog.h).

#include "runlog.h"

#include <cstdio>
#include <mutex>

int rt_log_init(void) {
  // What was printed before goes out first, under the old buffering.
  static std::once_flag once;
  std::call_once(once, [] {
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  });
  return 0;
}
