// clpshelld's process side: the one-instance lock, the listening socket and
// the serving loop.
#ifndef CLPSHELLD_SERVER_H
#define CLPSHELLD_SERVER_H

#include <string>

#include "state.h"

namespace clpshelld {

// Holds /var/run/clpshelld.pid (under the system root) locked for the
// daemon's lifetime, so a second daemon on the same root refuses to start.
// The file is removed when the lock is released.
class InstanceLock {
 public:
  InstanceLock();
  ~InstanceLock();
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;
  // False when another daemon holds the lock (or the file cannot be made).
  bool held() const { return fd_ >= 0; }
  const std::string &error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

// The daemon's socket, bound and listening, readable and writable by the
// daemon's own user only; removed from the file system on destruction.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener &) = delete;
  Listener &operator=(const Listener &) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string &error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

// Serves one request per connection until SIGTERM or SIGINT arrives (the
// caller has blocked both; stop_fd is their signalfd).  Connections from
// other users than root and the daemon's own are closed unanswered.
void serve(const Listener &listener, int stop_fd, State &state);

}  // namespace clpshelld

#endif  // CLPSHELLD_SERVER_H
