// Guards for what an operation opens and must close before it returns: a
// data-store handle and an IPMI session, each closed when it goes out of
// scope (on every path, failures included).

#ifndef SCOPEDACCESS_H
#define SCOPEDACCESS_H

#include "BmcAccess.h"
#include "IpmiSession.h"

namespace cw {

// A main-store handle for one operation; a handle that opens as none does
// not count as open.
class Store {
 public:
  Store() : open_(PH_CreateDBHandle(&handle_) == 0 && handle_ != nullptr) {}
  ~Store() { close(); }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  bool open() const { return open_; }
  DBHandle get() const { return handle_; }
  // Closes now, for callers that report a failed close: 0, or the close's
  // failure.  A closed handle answers 0.
  int close() {
    if (!open_) return 0;
    open_ = false;
    return PH_CloseDBHandle(handle_);
  }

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
