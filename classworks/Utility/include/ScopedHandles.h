/*
 * The two handles an operation opens for itself and closes before it
 * returns: an IPMI session and a main-store handle.  Each is closed when it
 * goes out of scope, on every path.
 */
#ifndef SCOPEDHANDLES_H
#define SCOPEDHANDLES_H

#include "BmcAccess.h"
#include "IpmiSession.h"

namespace cw {

// An IPMI session for one operation (CreateIPMISession).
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

// A main-store handle for one operation (PH_CreateDBHandle).
class Store {
 public:
  Store() : open_(PH_CreateDBHandle(&handle_) == 0 && handle_ != nullptr) {}
  ~Store() { close(); }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  bool open() const { return open_; }
  DBHandle get() const { return handle_; }
  // Closes now, for callers that report a failed close; 0, or the close's
  // failure.  Closing a closed handle answers 0.
  int close() {
    if (!open_) return 0;
    open_ = false;
    return PH_CloseDBHandle(handle_);
  }

 private:
  DBHandle handle_ = nullptr;
  bool open_ = false;
};

}  // namespace cw

#endif /* SCOPEDHANDLES_H */
