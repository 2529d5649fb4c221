// The time stamp of log lines (see bmc/logtime.h).

#include "bmc/logtime.h"

#include <cstdio>
#include <ctime>

size_t bmc_log_time(char *out, size_t n) {
  if (!out || n == 0) return 0;
  out[0] = '\0';
  if (n < BMC_LOG_TIME_LENGTH + 1) return 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (!localtime_r(&now.tv_sec, &local)) return 0;
  int length = std::snprintf(out, n, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, now.tv_nsec / 1000000);
  // snprintf returns the length the text needs, so a year of five digits comes out one character
  // longer; the stamp is then emptied, and a caller gets a whole stamp or none.
  return length == BMC_LOG_TIME_LENGTH ? BMC_LOG_TIME_LENGTH : (out[0] = '\0', 0);
}
