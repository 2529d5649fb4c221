// Time bounds in tests.  A test asserts a duration only where the bound is
// its point (a stuck request must not hold a short one for its whole
// length, a retry must wait); the bound is then an order of magnitude above
// the usual figure and goes through scaled(), so one setting widens every
// such bound at once: BMC_TEST_TIME_SCALE in the environment (a positive
// number), else the build's default, larger in the sanitizer build, whose
// programs run several times slower.  Figures belong in the benchmarks.
#ifndef TESTS_SUPPORT_TEST_TIME_H
#define TESTS_SUPPORT_TEST_TIME_H

#include <chrono>
#include <cstdlib>

#ifndef BMC_TEST_TIME_SCALE_DEFAULT
#define BMC_TEST_TIME_SCALE_DEFAULT 1
#endif

namespace testing_support {

// The factor by which every asserted bound is widened.
inline double time_scale() {
  if (const char *text = std::getenv("BMC_TEST_TIME_SCALE")) {
    char *end = nullptr;
    const double factor = std::strtod(text, &end);
    if (end != text && *end == '\0' && factor > 0) return factor;
  }
  return BMC_TEST_TIME_SCALE_DEFAULT;
}

// `bound` widened by time_scale(), in milliseconds.
template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> bound) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound);
  return std::chrono::milliseconds(static_cast<long long>(ms.count() * time_scale()));
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEST_TIME_H
