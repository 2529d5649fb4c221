// The shiftable clock (see bmc/clock.h).

#include "bmc/clock.h"

#include <cstdlib>

time_t bmc_time(void) {
  const char *env = std::getenv("BMC_TIME_OFFSET");
  long long offset = env ? std::strtoll(env, nullptr, 10) : 0;
  return ::time(nullptr) + static_cast<time_t>(offset);
}
