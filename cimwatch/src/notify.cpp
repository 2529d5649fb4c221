// The watcher's interface and its thread.
//
// The thread sleeps in short slices and checks for a stop between them, so
// a stop ends it within a slice, even during an entry's delay; a change
// whose delay a stop cuts short is not reported (the caller no longer
// listens).  The caller's side keeps the thread joinable and joins it once
// it has ended, so a watcher can be started again after a stop and released
// whether or not it ever ran.

#include <sys/prctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "Watcher.h"
#include "bmc/sleep.h"
#include "bmc/sysroot.h"

using cimwatch::note;

namespace {

constexpr unsigned long kSliceMicroseconds = 50000;
constexpr unsigned kSlicesPerSecond = 20;
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr int32_t kMaxDelay = 10;

// Waits the given seconds (scaled as every wait of the system is); false
// when a stop was requested meanwhile.
bool pause(WatchHandle *handle, int32_t seconds) {
  for (unsigned slice = 0; slice < static_cast<unsigned>(seconds) * kSlicesPerSecond; ++slice) {
    if (handle->stop_request.load()) return false;
    bmc_usleep(kSliceMicroseconds);
  }
  return !handle->stop_request.load();
}

void notify(WatchEntry *entry, int32_t when) {
  CimnEvent event{};
  event.words[4] = when;
  entry->callback(entry, 0, &event);
}

// Looks at one file; false when a stop interrupted a delay.
bool check(WatchHandle *handle, WatchEntry *entry) {
  struct stat st;
  if (stat(bmc::rooted(entry->path).c_str(), &st) == 0) {
    auto now = static_cast<int32_t>(st.st_mtime);
    if (now == cimwatch::seen(entry).load()) return true;
    cimwatch::seen(entry).store(now);
    if (!entry->callback) return true;
    if (entry->delay >= 1 && entry->delay <= kMaxDelay && !pause(handle, entry->delay))
      return false;
    notify(entry, now);
  } else if (errno == ENOENT && cimwatch::seen(entry).load() != 0) {
    if (entry->callback) notify(entry, static_cast<int32_t>(std::time(nullptr)));
    cimwatch::seen(entry).store(0);
  }
  return true;
}

void *watch_thread_main(void *argument) {
  auto *handle = static_cast<WatchHandle *>(argument);
  prctl(PR_SET_NAME, "listening_thread");
  note("listen.thread", "handle: %p; started", argument);
  while (pause(handle, 1)) {
    bool go_on = true;
    for (WatchEntry *entry = handle->entries; entry && go_on; entry = entry->next) {
      note("listen.thread", "handle: %p; checking %s", argument, entry->name);
      go_on = !handle->stop_request.load() && check(handle, entry);
    }
  }
  {
    std::lock_guard lock(handle->mutex);
    handle->stopped.store(1);
  }
  handle->ended.notify_all();
  note("listen.thread", "handle: %p; stopped", argument);
  return nullptr;
}

// Asks the thread to end and joins it: true once it has ended, false when
// it did not within the stop wait (the request stays).
bool end_thread(WatchHandle *handle) {
  if (!handle->has_thread) return true;
  handle->stop_request.store(1);
  {
    std::unique_lock lock(handle->mutex);
    if (!handle->ended.wait_for(lock, kStopWait, [&] { return handle->stopped.load() == 1; }))
      return false;
  }
  pthread_join(handle->thread, nullptr);
  handle->has_thread = false;
  return true;
}

bool on_own_thread(const WatchHandle *handle) {
  return handle->has_thread && pthread_equal(pthread_self(), handle->thread);
}

}  // namespace

WatchHandle *cimn_init(void) {
  auto *handle = new (std::nothrow) WatchHandle;
  if (!handle) return nullptr;
  rt_log_init();
  note("init", "initalized: %p", static_cast<void *>(handle));
  return handle;
}

int cimn_listen_on_all(WatchHandle *handle, cimn_callback callback) {
  if (!handle || !callback) return CIMN_BAD_ARGUMENT;
  // The thread reads the list without a lock: it is replaced only while no
  // thread runs.
  if (handle->has_thread) return CIMN_FAILED;
  cimwatch::free_entries(handle);
  if (!cimwatch::load_instance_locations(handle, callback)) {
    std::fputs("cimn_listen_on_all** error loading clases\n", stderr);
    return CIMN_FAILED;
  }
  note("listen.all", "handle: %p; listening on all", static_cast<void *>(handle));
  return CIMN_OK;
}

int cimn_start_listening(WatchHandle *handle) {
  if (!handle) return CIMN_BAD_ARGUMENT;
  if (handle->has_thread && !handle->stop_request.load()) return CIMN_OK;
  // A thread that is still ending from an earlier stop is awaited first.
  if (on_own_thread(handle) || !end_thread(handle)) return CIMN_FAILED;
  handle->stop_request.store(0);
  handle->stopped.store(0);
  if (pthread_create(&handle->thread, nullptr, watch_thread_main, handle) != 0) {
    std::fputs("cimn_start_listening** could not create thread\n", stderr);
    return CIMN_NO_THREAD;
  }
  handle->has_thread = true;
  handle->listening.store(1);
  note("listen.start", "handle: %p; started", static_cast<void *>(handle));
  return CIMN_OK;
}

int cimn_stop_listening(WatchHandle *handle) {
  if (!handle) return CIMN_BAD_ARGUMENT;
  if (on_own_thread(handle) || !end_thread(handle)) return CIMN_FAILED;
  handle->listening.store(0);
  return CIMN_OK;
}

int cimn_has_changed(WatchHandle *handle, const char *name, int32_t mtime, int *changed) {
  if (!handle || !handle->entries || !name || !changed) return CIMN_BAD_ARGUMENT;
  for (WatchEntry *entry = handle->entries; entry; entry = entry->next)
    if (std::strcmp(entry->name, name) == 0) {
      *changed = mtime != cimwatch::seen(entry).load() ? 1 : 0;
      return CIMN_OK;
    }
  return CIMN_NOT_FOUND;
}

int cimn_uninit(WatchHandle *handle) {
  if (!handle) return CIMN_BAD_ARGUMENT;
  if (handle->has_thread) {
    // Released only once stopped: a thread that ended can be joined here.
    if (!handle->stopped.load() || on_own_thread(handle) || !end_thread(handle)) return CIMN_FAILED;
  }
  cimwatch::free_entries(handle);
  delete handle;
  return CIMN_OK;
}
