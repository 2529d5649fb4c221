// Guards for what an operation opens and must close before it returns: a
// data-store handle and an IPMI session, each closed when it goes out of
// scope (on every path, failures included).

#ifndef SCOPEDACCESS_H
#define SCOPEDACCESS_H

#include "BmcAccess.h"
#include "IpmiSession.h"

namespace cw {

// A main-store handle for one operation.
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

// An IPMI session for one operation.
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

}  // namespace cw

#endif  // SCOPEDACCESS_H
