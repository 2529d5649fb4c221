// Per-destination export queues (see cimxml/listener_exports.h).

#include "cimxml/listener_exports.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace cimxml {

// Posts indications to listeners through one queue and one worker thread per destination, so a
// slow listener holds up only its own queue. send() renders the body on the caller's thread,
// queues it and starts the worker at a destination's first indication. The worker takes bodies in
// order and posts them with the mutex released. That mutex guards the map, queues, flags and
// counts, and one condition variable announces new work, finished posts and the stop.
struct ListenerExports::Impl {
  struct Destination {
    std::deque<std::string> queue;
    // Set while a body has left the queue but its post has not returned, so idle() does not take
    // an empty queue for finished work.
    bool posting = false;
    std::thread worker;
  };

  Options options;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::unique_ptr<Destination>> destinations;
  Counts counts;
  bool stopping = false;

  // Called with the mutex held, so options.log must not call send(), counts() or idle() on this
  // object: they would lock it again.
  void log(const std::string& line) const {
    if (options.log)
      options.log(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  }

  void work(const std::string& url, Destination& d) {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || !d.queue.empty(); });
      // Stopping wins over queued work: what is left is counted as dropped below, not posted.
      if (stopping) break;
      std::string body = std::move(d.queue.front());
      d.queue.pop_front();
      d.posting = true;
      lock.unlock();
      PostResult result = post_export_request(url, body, options.limits);
      lock.lock();
      d.posting = false;
      if (result.delivered) {
        ++counts.delivered;
      } else {
        ++counts.failed;
        log("indication to " + url + " not delivered: " + result.problem);
      }
      changed.notify_all();
    }
    if (!d.queue.empty()) {
      counts.dropped += d.queue.size();
      log(std::to_string(d.queue.size()) + " indications to " + url +
          " dropped: the object manager is stopping");
      d.queue.clear();
    }
  }
};

ListenerExports::ListenerExports(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

ListenerExports::~ListenerExports() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  // Joined without the mutex, which each worker needs to finish; a post under way is waited for.
  for (auto& [url, d] : impl_->destinations)
    if (d->worker.joinable()) d->worker.join();
}

void ListenerExports::send(const std::string& destination, const CMPIInstance* indication) {
  std::string body = export_request(indication, next_export_message_id());
  Impl& i = *impl_;
  std::lock_guard lock(i.mutex);
  if (i.stopping) return;
  if (body.empty()) {
    ++i.counts.failed;
    i.log("an indication for " + destination + " cannot be rendered");
    return;
  }
  auto it = i.destinations.find(destination);
  if (it == i.destinations.end()) {
    if (i.destinations.size() >= i.options.max_destinations) {
      ++i.counts.dropped;
      i.log("indication to " + destination + " dropped: too many listeners");
      return;
    }
    auto d = std::make_unique<Impl::Destination>();
    Impl::Destination* raw = d.get();
    it = i.destinations.emplace(destination, std::move(d)).first;
    // The new thread blocks on the mutex until send() returns, by when the body is queued.
    raw->worker = std::thread([this, url = destination, raw] { impl_->work(url, *raw); });
  }
  Impl::Destination& d = *it->second;
  if (d.queue.size() >= i.options.queue_limit) {
    d.queue.pop_front();
    ++i.counts.dropped;
    i.log("an indication to " + destination + " dropped: its queue is full");
  }
  d.queue.push_back(std::move(body));
  // Workers and idle() share this condition variable, so waking just one could miss the worker
  // meant.
  i.changed.notify_all();
}

ListenerExports::Counts ListenerExports::counts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->counts;
}

bool ListenerExports::idle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, limit, [&] {
    for (const auto& [url, d] : impl_->destinations)
      if (!d->queue.empty() || d->posting) return false;
    return true;
  });
}

}  // namespace cimxml
