// The request threads (see worker_pool.h).

#include "worker_pool.h"

#include <algorithm>

namespace cimxml {

// Runs queued jobs on a set of threads that grows when jobs are held and shrinks back when they
// end. strength_ is the number of threads wanted, between base_ and max_threads_, and running_ the
// number that have not left. hold() raises the first and held_job_ended() lowers it, while surplus
// threads leave by themselves in work(). loads_ counts held and running jobs per owner, so that an
// owner with held jobs can't fill more than its share. All this state is guarded by mutex_, which
// callers of the _locked methods must already hold.
WorkerPool::WorkerPool(unsigned threads, unsigned max_threads)
    : base_(std::max(1u, threads)),
      max_threads_(std::max(base_, max_threads)),
      share_(std::max(1u, max_threads_ / 2)),
      strength_(base_) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (unsigned i = 0; i < strength_; ++i) start_worker_locked();
}

WorkerPool::~WorkerPool() { stop(); }

// The new thread keeps the address of its Worker, so workers_ must not move its elements. As the
// caller holds the mutex, the thread can't enter its loop before w.thread has been assigned.
void WorkerPool::start_worker_locked() {
  ++running_;
  Worker& w = workers_.emplace_back();
  w.thread = std::thread([this, &w] { work(&w); });
}

void WorkerPool::wake_one_locked() {
  if (idle_.empty()) return;
  Worker* w = idle_.back();
  // The thread is taken off the idle list before it runs, so two wakes in a row reach two
  // different threads. The woken flag lets it tell a real wake from a spurious one.
  idle_.pop_back();
  w->woken = true;
  w->wake.notify_one();
}

void WorkerPool::submit(std::function<void()> job, Owners owners) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(Job{std::move(job), std::move(owners)});
  wake_one_locked();
}

// Joining under the mutex can't deadlock: a thread lists its id in finished_ as its last step
// under the lock, and needs the lock no more after that.
void WorkerPool::reap_locked() {
  for (std::thread::id id : finished_)
    for (auto it = workers_.begin(); it != workers_.end(); ++it)
      if (it->thread.get_id() == id) {
        it->thread.join();  // it has left its loop: this returns at once
        workers_.erase(it);
        break;
      }
  finished_.clear();
}

bool WorkerPool::hold(const Owners& owners) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool within_share = true;
  // The &= does not stop at the first owner over its share, so each one is counted. With
  // max_threads_ 8 the share is 4, and an owner's fifth held job gets no replacement thread.
  for (const std::string& o : owners) within_share &= ++loads_[o].held <= share_;
  // The held counts stay raised even when this returns false, so held_job_ended() is due either
  // way, with the result of this call as its `replaced`.
  if (stopping_ || !within_share || strength_ >= max_threads_) return false;
  reap_locked();
  ++strength_;
  // A surplus thread that has not left yet fills the new place: with 5 running and strength raised
  // from 4 to 5, none is started.
  if (running_ < strength_) start_worker_locked();
  return true;
}

void WorkerPool::held_job_ended(const Owners& owners, bool replaced) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& o : owners) {
    auto it = loads_.find(o);
    if (it == loads_.end() || it->second.held == 0) continue;
    if (--it->second.held == 0 && it->second.running == 0) loads_.erase(it);
  }
  if (replaced && strength_ > base_) --strength_;
  // An idle thread over strength leaves; or one takes the job this owner
  // may start now.
  wake_one_locked();
}

unsigned WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

// Takes the oldest job that may start, passing over those with an owner that has held jobs and
// already runs its full share. An owner without held jobs is not limited.
std::deque<WorkerPool::Job>::iterator WorkerPool::next_job_locked() {
  return std::find_if(jobs_.begin(), jobs_.end(), [this](const Job& job) {
    return std::all_of(job.owners.begin(), job.owners.end(), [this](const std::string& o) {
      auto it = loads_.find(o);
      return it == loads_.end() || it->second.held == 0 || it->second.running < share_;
    });
  });
}

void WorkerPool::count_running_locked(const Owners& owners, int change) {
  for (const std::string& o : owners) {
    Load& load = loads_[o];
    // Entries with both counts at zero are erased, so loads_ doesn't grow with every owner ever
    // seen.
    load.running += change;
    if (load.running == 0 && load.held == 0) loads_.erase(o);
  }
}

void WorkerPool::work(Worker* self) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    auto next = next_job_locked();
    // A surplus thread still takes a job that may start, and leaves only when it finds none.
    while (next == jobs_.end() && !stopping_ && running_ <= strength_) {
      idle_.push_back(self);
      self->woken = false;
      self->wake.wait(lock, [self] { return self->woken; });
      next = next_job_locked();
    }
    if (next == jobs_.end()) break;  // stopping, or one thread too many
    Job job = std::move(*next);
    jobs_.erase(next);
    count_running_locked(job.owners, 1);
    lock.unlock();
    job.run();
    // Frees whatever the job captured while the mutex is not held, since those destructors may be
    // slow or call back into the pool.
    job.run = nullptr;
    lock.lock();
    count_running_locked(job.owners, -1);
    // The owner may start another of its queued jobs now.
    if (!jobs_.empty()) wake_one_locked();
  }
  --running_;
  finished_.push_back(std::this_thread::get_id());
}

// Jobs still queued are dropped without being run, while running ones are waited for. It must not
// be called from a pool thread, which would wait for itself. A second call, as from the
// destructor, finds nothing left to join.
void WorkerPool::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
    while (!idle_.empty()) wake_one_locked();
  }
  dropped.clear();  // outside the lock: a job's captures may take time to let go
  // The threads end their running jobs and leave; each Worker stays in the
  // list until every thread is joined.
  for (;;) {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(workers_.begin(), workers_.end(),
                             [](const Worker& w) { return w.thread.joinable(); });
      if (it == workers_.end()) break;
      // Moving the handle out leaves the listed one not joinable, so the next search passes it by.
      // The join then happens without the mutex, which the ending thread still needs.
      t = std::move(it->thread);
    }
    t.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  workers_.clear();
  finished_.clear();
}

}  // namespace cimxml
