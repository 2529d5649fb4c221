// The inside of a watcher, shared by the interface and its thread
// (notify.cpp) and the list loader (InstanceLocations.cpp).
#ifndef CIMWATCH_WATCHER_H
#define CIMWATCH_WATCHER_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <source_location>

#include "cimwatch.h"
#include "runlog.h"

struct WatchHandle {
  WatchEntry *entries = nullptr;  // loaded before the thread starts, read by it
  pthread_t thread{};
  bool has_thread = false;            // created and not yet joined (caller's side)
  std::atomic<uint8_t> listening{0};  // written by start and stop
  std::atomic<uint8_t> stop_request{0};
  std::atomic<uint8_t> stopped{0};  // written by the thread as it ends
  std::mutex mutex;                 // with ended: the thread's end is awaited
  std::condition_variable ended;
};

namespace cimwatch {

// A log line's topic and the line of the call that writes it.
struct Topic {
  const char *name;
  unsigned line;
  Topic(const char *topic, std::source_location at = std::source_location::current())
      : name(topic), line(at.line()) {}
};

template <class... Args>
void note(Topic topic, const char *format, Args... args) {
  _rt_log("src/notify", static_cast<int>(topic.line), "CIMN", topic.name, 2, format, args...);
}

// The modification time an entry last saw; the thread writes it while
// callers may read it.
inline std::atomic_ref<int32_t> seen(WatchEntry *entry) {
  return std::atomic_ref<int32_t>(entry->mtime);
}

// Loads the list file into handle->entries (see cimn_listen_on_all): true,
// or false with the items before the failing line loaded.
bool load_instance_locations(WatchHandle *handle, cimn_callback callback);

// Frees the loaded list.
void free_entries(WatchHandle *handle);

}  // namespace cimwatch

#endif  // CIMWATCH_WATCHER_H
