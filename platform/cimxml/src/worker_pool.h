// The threads that carry out requests, apart from the threads that move
// their bytes: a queue of jobs and a fixed number of threads taking them in
// turn, so that the number of open connections never decides the number of
// threads.
//
// An idle thread waits on its own; a new job wakes the thread that went idle
// last, so that a light load stays on one warm thread (its caches, its
// malloc arena) instead of touching every thread's memory in turn.
//
// A job that runs long (a provider waiting on a silent BMC) keeps its
// thread (a provider call cannot be taken back); the server says so
// (hold), and the pool starts a thread to take its place, so that the
// other requests keep the pool's full strength; when the held job has
// ended (held_job_ended) one thread leaves again.  The pool never runs more
// than `max_threads` threads.
//
// Each job names who asked for it (its owners: a login, an address).  An
// owner may hold a share of the threads in long jobs, half of
// `max_threads`: its long jobs past that get no thread in their place, and
// while it has any long job its queued jobs wait as long as it runs its
// share; so one client's stuck requests leave at least half the pool's
// most to the others, and its own short requests still run beside them.
#ifndef CIMXML_SRC_WORKER_POOL_H
#define CIMXML_SRC_WORKER_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cimxml {

class WorkerPool {
 public:
  WorkerPool(unsigned threads, unsigned max_threads);
  ~WorkerPool();  // stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  using Owners = std::vector<std::string>;

  // Queues a job; jobs start in the order they were queued, but for those
  // of an owner that holds its share.
  void submit(std::function<void()> job, Owners owners = {});

  // A running job of `owners` has run long: it is counted as held, and a
  // thread takes its place if its owners hold no more than their share and
  // the pool may still grow (then true).  held_job_ended() when that job
  // has ended, with what hold() said.
  bool hold(const Owners& owners);
  void held_job_ended(const Owners& owners, bool replaced);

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

  struct Job {
    std::function<void()> run;
    Owners owners;
  };
  struct Load {
    unsigned running = 0;  // jobs of the owner at work
    unsigned held = 0;     // ... of which run long
  };

  void start_worker_locked();
  void work(Worker* self);
  void wake_one_locked();
  void reap_locked();
  // The first queued job whose owners may start one more.
  std::deque<Job>::iterator next_job_locked();
  void count_running_locked(const Owners& owners, int change);

  mutable std::mutex mutex_;
  std::deque<Job> jobs_;
  std::unordered_map<std::string, Load> loads_;  // of the owners with jobs at work
  std::list<Worker> workers_;
  std::vector<Worker*> idle_;              // the last to go idle at the back
  std::vector<std::thread::id> finished_;  // threads that left, to be joined
  const unsigned base_;
  const unsigned max_threads_;
  const unsigned share_;
  unsigned strength_;     // threads that should be alive
  unsigned running_ = 0;  // threads alive
  bool stopping_ = false;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_WORKER_POOL_H
