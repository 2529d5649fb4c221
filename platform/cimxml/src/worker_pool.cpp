// The request threads (see worker_pool.h).

#include "worker_pool.h"

#include <algorithm>

namespace cimxml {

WorkerPool::WorkerPool(unsigned threads, unsigned max_threads)
    : base_(std::max(1u, threads)), max_threads_(std::max(base_, max_threads)), strength_(base_) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (unsigned i = 0; i < strength_; ++i) start_worker_locked();
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::start_worker_locked() {
  ++running_;
  Worker& w = workers_.emplace_back();
  w.thread = std::thread([this, &w] { work(&w); });
}

void WorkerPool::wake_one_locked() {
  if (idle_.empty()) return;
  Worker* w = idle_.back();
  idle_.pop_back();
  w->woken = true;
  w->wake.notify_one();
}

void WorkerPool::submit(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  wake_one_locked();
}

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

bool WorkerPool::replace_held() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || strength_ >= max_threads_) return false;
  reap_locked();
  ++strength_;
  if (running_ < strength_) start_worker_locked();
  return true;
}

void WorkerPool::held_job_ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (strength_ > base_) {
    --strength_;
    wake_one_locked();  // an idle thread over strength leaves
  }
}

unsigned WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void WorkerPool::work(Worker* self) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (jobs_.empty() && !stopping_ && running_ <= strength_) {
      idle_.push_back(self);
      self->woken = false;
      self->wake.wait(lock, [self] { return self->woken; });
    }
    if (jobs_.empty()) break;  // stopping, or one thread too many
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
  --running_;
  finished_.push_back(std::this_thread::get_id());
}

void WorkerPool::stop() {
  std::deque<std::function<void()>> dropped;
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
      t = std::move(it->thread);
    }
    t.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  workers_.clear();
  finished_.clear();
}

}  // namespace cimxml
