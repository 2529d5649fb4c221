// What an operation opens for its own length and closes when it returns: an
// IPMI session and a main data-store handle, each closed when it goes out of
// scope.  open() tells whether the opening succeeded.

#ifndef SCOPED_H
#define SCOPED_H

#include "BmcAccess.h"
#include "IpmiSession.h"

namespace cw {

class Session {
 public:
  Session() : open_(CreateIPMISession(&session_) == 0) {}
  ~Session() {
    if (open_) CloseIPMISession(&session_);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  bool open() const { return open_; }
  IPMISession *get() { return &session_; }

 private:
  IPMISession session_{};
  bool open_ = false;
};

class Store {
 public:
  Store() : open_(PH_CreateDBHandle(&handle_) == 0) {}
  ~Store() {
    if (open_) PH_CloseDBHandle(handle_);
  }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  bool open() const { return open_; }
  DBHandle get() const { return handle_; }

 private:
  DBHandle handle_ = nullptr;
  bool open_ = false;
};

}  // namespace cw

#endif  // SCOPED_H
