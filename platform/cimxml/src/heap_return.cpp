// Giving back what requests took (see cimxml/heap_return.h).

#include "cimxml/heap_return.h"

#include <malloc.h>

#include <cstdlib>

namespace cimxml {

void limit_heap() {
  // A MALLOC_ARENA_MAX already in the environment, even an empty one, wins over this limit.
  if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
}

bool TrimSchedule::due(std::size_t bytes, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays set while kTrimEvery has not yet passed, so a later call, even for a small request, gets
  // the trim.
  if (bytes >= kLargeRequest) owed_ = true;
  if (!owed_ || now - last_ < kTrimEvery) return false;
  owed_ = false;
  last_ = now;
  return true;
}

void give_back_after(std::size_t bytes) {
  static TrimSchedule schedule;
  if (schedule.due(bytes, TrimSchedule::Clock::now())) malloc_trim(0);
}

}  // namespace cimxml
