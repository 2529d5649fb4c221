// The broker's operating-system services (CMPIBrokerExtFT) on POSIX
// threads.  Thread handles are pthread_t values carried in the pointer-sized
// CMPI_THREAD_TYPE; mutexes and conditions are heap objects.  threadSleep
// goes through the system's one sleep function so tests can shorten it.

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "bmc/sleep.h"
#include "bmc/sysroot.h"
#include "broker_tables.h"

namespace om::detail {

namespace {

// Gives providers threads, run-once calls, thread-specific data, mutexes and conditions by passing
// each request to its pthread counterpart. A thread handle is the pthread_t copied byte by byte
// into a pointer by new_thread and copied back by thread_of, which works only while it fits, as
// asserted here. Mutexes and conditions are malloc blocks owned by the caller until the matching
// destroy entry frees them. Null arguments are mostly answered with EINVAL or null, or ignored
// where the entry returns nothing.
static_assert(sizeof(pthread_t) <= sizeof(void*), "pthread_t travels in CMPI_THREAD_TYPE");

// The path of a provider library by its short name, as the loader finds it.
char* resolve_file_name(const char* name) {
  if (!name) return nullptr;
  try {
    // The name Foo becomes /usr/local/lib/libFoo.so before bmc::rooted is applied. The strdup copy
    // below belongs to the caller, who releases it with free.
    std::string path = bmc::rooted("/usr/local/lib/lib" + std::string(name) + ".so");
    return path.empty() ? nullptr : strdup(path.c_str());
  } catch (...) {
    return nullptr;
  }
}

void* new_thread(void* (*start)(void*), void* parameter, int detached) {
  pthread_t thread;
  if (!start || pthread_create(&thread, nullptr, start, parameter) != 0) return nullptr;
  // A detached thread gives back its resources by itself when it ends, so its handle must not be
  // joined.
  if (detached) pthread_detach(thread);
  // Starting from null gives any bytes a smaller pthread_t does not cover a fixed value.
  void* handle = nullptr;
  std::memcpy(&handle, &thread, sizeof thread);
  return handle;
}

pthread_t thread_of(void* handle) {
  pthread_t thread{};
  std::memcpy(&thread, &handle, sizeof thread);
  return thread;
}

int join_thread(void* handle, void** result) { return pthread_join(thread_of(handle), result); }

int exit_thread(void* result) { pthread_exit(result); }

int cancel_thread(void* handle) { return pthread_cancel(thread_of(handle)); }

int thread_sleep(CMPIUint32 milliseconds) {
  bmc_usleep(static_cast<unsigned long>(milliseconds) * 1000UL);
  return 0;
}

// *once: 0 not run, 1 done, 2 running (a recursive call from init returns
// at once instead of deadlocking).
int thread_once(int* once, void (*init)(void)) {
  // One lock serves every once flag. A second thread waits here until the running init is finished
  // and then finds 1; the lock is recursive so that init itself may call back in. An init must not
  // wait for another thread that calls thread_once.
  static std::recursive_mutex mutex;
  if (!once || !init) return EINVAL;
  std::lock_guard lock(mutex);
  if (*once != 0) return 0;
  *once = 2;
  init();
  *once = 1;
  return 0;
}

void* new_mutex(int) {
  auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  // When initialization fails the block is freed here, since the caller gets null and has nothing
  // to destroy.
  if (mutex && pthread_mutex_init(mutex, nullptr) != 0) {
    std::free(mutex);
    return nullptr;
  }
  return mutex;
}

void destroy_mutex(void* mutex) {
  if (!mutex) return;
  pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
  std::free(mutex);
}

void* new_condition(int) {
  auto* cond = static_cast<pthread_cond_t*>(std::malloc(sizeof(pthread_cond_t)));
  // The null attributes leave the condition on the realtime clock, which decides how the timed
  // wait reads its deadline.
  if (cond && pthread_cond_init(cond, nullptr) != 0) {
    std::free(cond);
    return nullptr;
  }
  return cond;
}

void destroy_condition(void* cond) {
  if (!cond) return;
  pthread_cond_destroy(static_cast<pthread_cond_t*>(cond));
  std::free(cond);
}

}  // namespace

const CMPIBrokerExtFT kBrokerExtFT = {
    CMPICurrentVersion,
    resolve_file_name,
    new_thread,
    join_thread,
    exit_thread,
    cancel_thread,
    thread_sleep,
    thread_once,
    [](pthread_key_t* key, void (*cleanup)(void*)) {
      return key ? pthread_key_create(key, cleanup) : EINVAL;
    },
    [](pthread_key_t key) { return pthread_key_delete(key); },
    [](pthread_key_t key) { return pthread_getspecific(key); },
    [](pthread_key_t key, void* value) { return pthread_setspecific(key, value); },
    new_mutex,
    destroy_mutex,
    [](void* mutex) {
      // The entry returns nothing, so a null mutex can only be ignored.
      if (mutex) pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
    },
    [](void* mutex) {
      if (mutex) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
    },
    new_condition,
    destroy_condition,
    [](void* cond, void* mutex) {
      if (!cond || !mutex) return EINVAL;
      // The caller must hold the mutex. The wait may also end without a signal, so the awaited
      // condition has to be tested again in a loop.
      return pthread_cond_wait(static_cast<pthread_cond_t*>(cond),
                               static_cast<pthread_mutex_t*>(mutex));
    },
    [](void* cond, void* mutex, struct timespec* until) {
      if (!cond || !mutex || !until) return EINVAL;
      // The deadline is an absolute time, not a duration; once it has passed the answer is
      // ETIMEDOUT, with the mutex held again.
      return pthread_cond_timedwait(static_cast<pthread_cond_t*>(cond),
                                    static_cast<pthread_mutex_t*>(mutex), until);
    },
    [](void* cond) {
      return cond ? pthread_cond_signal(static_cast<pthread_cond_t*>(cond)) : EINVAL;
    },
};

}  // namespace om::detail
