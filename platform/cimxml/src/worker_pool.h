// The threads that carry out requests, apart from the threads that move
// their bytes: a queue of jobs and a fixed number of threads taking them in
// turn, so that the number of open connections never decides the number of
// threads.
//
// An idle thread waits on its own; a new job wakes the thread that went idle
// last, so that a light load stays on one warm thread (its caches, its
// malloc arena) instead of touching every thread's memory in turn.
//
// A job that overruns its request's deadline keeps its thread (a provider
// call cannot be taken back); the server then asks for a replacement, so
// that the other requests keep the pool's full strength, and says when the
// held job has ended, after which one thread leaves again.  The pool never
// runs more than `max_threads` threads.
#ifndef CIMXML_SRC_WORKER_POOL_H
#define CIMXML_SRC_WORKER_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace cimxml {

class WorkerPool {
 public:
  WorkerPool(unsigned threads, unsigned max_threads);
  ~WorkerPool();  // stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job; jobs start in the order they were queued.
  void submit(std::function<void()> job);

  // A running job is held past its deadline: one more thread, if the pool
  // may still grow (then true).  held_job_ended() when that job has ended,
  // only for a job that got its replacement.
  bool replace_held();
  void held_job_ended();

  // Drops the jobs not yet started (the caller has answered for them),
  // waits for the running ones and joins every thread.  Idempotent.
  void stop();

  // Threads alive now.
  unsigned threads() const;

 private:
  struct Worker {
    std::condition_variable wake;
    bool woken = false;
    std::thread thread;
  };

  void start_worker_locked();
  void work(Worker* self);
  void wake_one_locked();
  void reap_locked();

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  std::list<Worker> workers_;
  std::vector<Worker*> idle_;  // the last to go idle at the back
  std::vector<std::thread::id> finished_;  // threads that left, to be joined
  const unsigned base_;
  const unsigned max_threads_;
  unsigned strength_;     // threads that should be alive
  unsigned running_ = 0;  // threads alive
  bool stopping_ = false;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_WORKER_POOL_H
