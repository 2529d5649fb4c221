// The request threads (see worker_pool.h).

#include "worker_pool.h"

#include <algorithm>

namespace cimxml {

WorkerPool::WorkerPool(unsigned threads, unsigned max_threads)
    : base_(std::max(1u, threads)), max_threads_(std::max(base_, max_threads)), strength_(base_) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (unsigned i = 0; i < strength_; ++i) {
    ++running_;
    threads_.emplace_back([this] { work(); });
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::reap_locked() {
  for (std::thread::id id : finished_)
    for (auto it = threads_.begin(); it != threads_.end(); ++it)
      if (it->get_id() == id) {
        it->join();  // it has left its loop: this returns at once
        threads_.erase(it);
        break;
      }
  finished_.clear();
}

void WorkerPool::replace_held() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || strength_ >= max_threads_) return;
  reap_locked();
  ++strength_;
  if (running_ < strength_) {
    ++running_;
    threads_.emplace_back([this] { work(); });
  }
}

void WorkerPool::held_job_ended() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (strength_ > base_) --strength_;
  }
  ready_.notify_all();  // one thread over strength leaves
}

unsigned WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void WorkerPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !jobs_.empty() || running_ > strength_; });
    if (jobs_.empty() && (stopping_ || running_ > strength_)) break;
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
  std::list<std::thread> joining;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    joining.swap(threads_);
    finished_.clear();
  }
  ready_.notify_all();
  for (std::thread& t : joining)
    if (t.joinable()) t.join();
}

}  // namespace cimxml
