// Delivery of indications to CIM-XML listeners for the object manager: the
// exporter that om::SubscriptionService hands each matching indication to.
//
// An indication is rendered at once (on the delivering thread, while the
// instance is alive) and queued for its destination; one worker thread per
// destination URL posts its queue in order, so a listener that is slow,
// fails or never answers delays only its own indications (each post is
// bounded by the PostLimits).  A queue holds at most queue_limit requests:
// beyond that the oldest is dropped.  At most max_destinations workers run;
// indications for further destinations are dropped.  Every request that is
// not delivered, or dropped, is logged.
//
// The destructor stops the workers: each finishes the post it is making,
// and what is still queued is dropped and logged.
#ifndef CIMXML_LISTENER_EXPORTS_H
#define CIMXML_LISTENER_EXPORTS_H

#include <cmpift.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "cimxml/export.h"

namespace cimxml {

class ListenerExports {
 public:
  using Log = std::function<void(const std::string& line)>;

  struct Options {
    PostLimits limits;
    std::size_t queue_limit = 1000;
    std::size_t max_destinations = 64;
    Log log;  // default: a line on standard error
  };

  explicit ListenerExports(Options options);
  ListenerExports() : ListenerExports(Options{}) {}
  ~ListenerExports();
  ListenerExports(const ListenerExports&) = delete;
  ListenerExports& operator=(const ListenerExports&) = delete;

  // Renders the indication and queues it for the destination.
  void send(const std::string& destination, const CMPIInstance* indication);

  struct Counts {
    std::size_t delivered = 0, failed = 0, dropped = 0;
  };
  Counts counts() const;

  // Waits until every queue is empty and no post is in progress, or the
  // time is up; true when all is done.
  bool idle(std::chrono::milliseconds limit) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cimxml

#endif  // CIMXML_LISTENER_EXPORTS_H
