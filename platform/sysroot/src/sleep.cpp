// Scaled, hookable sleeps (see bmc/sleep.h).

#include "bmc/sleep.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<bmc_sleep_hook> g_hook{nullptr};

double scale() {
  const char *env = std::getenv("BMC_SLEEP_SCALE");
  if (!env || !*env) return 1.0;
  char *end = nullptr;
  double f = std::strtod(env, &end);
  // Trailing text, a negative number or NaN falls back to 1.0; 0 is valid and removes the wait.
  return (end && *end == '\0' && f >= 0.0) ? f : 1.0;
}

}  // namespace

void bmc_set_sleep_hook(bmc_sleep_hook hook) { g_hook.store(hook); }

void bmc_usleep(unsigned long microseconds) {
  if (bmc_sleep_hook hook = g_hook.load()) {
    hook(microseconds);
    return;
  }
  auto us = static_cast<unsigned long long>(static_cast<double>(microseconds) * scale());
  timespec left{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  // A signal cuts nanosleep short and leaves the unslept rest in left, so the loop goes on with
  // that rest, not the full time.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

void bmc_sleep(unsigned int seconds) { bmc_usleep(seconds * 1000000UL); }
