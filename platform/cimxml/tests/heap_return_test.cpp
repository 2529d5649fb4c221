// When the object manager gives the memory of its requests back: after a
// large request, at most once every kTrimEvery, and later for one that came
// too soon.

#include "cimxml/heap_return.h"

#include <gtest/gtest.h>

namespace {

using cimxml::kLargeRequest;
using cimxml::kTrimEvery;
using cimxml::TrimSchedule;

TEST(CimxmlHeapReturnTest, LargeRequestsGiveTheirMemoryBackAtMostOnceAPeriod) {
  TrimSchedule schedule;
  const TrimSchedule::Clock::time_point t0 = TrimSchedule::Clock::now();
  struct Step {
    const char* what;
    TrimSchedule::Clock::duration at;
    std::size_t bytes;
    bool due;
  } steps[] = {
      {"a small request owes nothing", {}, kLargeRequest - 1, false},
      {"a large one", {}, kLargeRequest, true},
      {"another at once waits", kTrimEvery / 2, 10 * kLargeRequest, false},
      {"a small one before the period is out", kTrimEvery - std::chrono::milliseconds(1), 1, false},
      {"the first after it, small as it is", kTrimEvery, 1, true},
      {"nothing owed since", 5 * kTrimEvery, 1, false},
  };
  for (const Step& s : steps) EXPECT_EQ(schedule.due(s.bytes, t0 + s.at), s.due) << s.what;
}

}  // namespace
