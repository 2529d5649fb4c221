// How the object manager gives back to the system the memory its requests
// took.  glibc's allocator gives a thread that finds the heap busy an
// arena of its own, up to eight per core, and an arena keeps the free
// pages between its blocks for its own later use: with a pool of workers
// (and the threads that stand in for long-held ones), a run of large
// requests leaves each of many arenas holding its share for as long as the
// process lives.
#ifndef CIMXML_HEAP_RETURN_H
#define CIMXML_HEAP_RETURN_H

#include <chrono>
#include <cstddef>
#include <mutex>

namespace cimxml {

// A request that moves this many bytes (body and answer) or more is large.
inline constexpr std::size_t kLargeRequest = 64 * 1024;

// The free pages go back at most this often: giving them back costs a walk
// of every arena, and the next requests fault the pages in again (done
// after every large request, it doubled the CPU time of a fuzzed run).
inline constexpr std::chrono::seconds kTrimEvery{1};

// At the program's start, before its threads: two arenas at most (unless
// MALLOC_ARENA_MAX says otherwise).
void limit_heap();

// When the free pages go back: after a request, when it or one since the
// last time was large and kTrimEvery has passed since then.
class TrimSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether they go back now, after a request that moved `bytes`.
  bool due(std::size_t bytes, Clock::time_point now);

 private:
  std::mutex mutex_;
  bool owed_ = false;  // a large request has ended since the last time
  Clock::time_point last_{};
};

// After a request that moved `bytes`: the free pages of every arena go back
// to the system when the process's TrimSchedule says so.
void give_back_after(std::size_t bytes);

}  // namespace cimxml

#endif  // CIMXML_HEAP_RETURN_H
