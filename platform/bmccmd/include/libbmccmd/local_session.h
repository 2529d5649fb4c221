// A local IPMI session for one operation of a BMC program (C++ only): a
// trusted session of the local BMC, opened with no user name or password
// at administrator privilege, and closed when the guard goes out of scope,
// on every path.
#ifndef LIBBMCCMD_LOCAL_SESSION_H
#define LIBBMCCMD_LOCAL_SESSION_H

#include "libbmccmd.h"

namespace libipmi {

class LocalSession {
 public:
  static constexpr int kTimeout = 30;

  LocalSession() {
    uint8_t privilege = IPMI_PRIV_ADMIN;
    open_ = LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, kTimeout) == 0;
  }
  ~LocalSession() {
    if (open_) LIBIPMI_CloseSession(&session_);
  }
  LocalSession(const LocalSession &) = delete;
  LocalSession &operator=(const LocalSession &) = delete;

  bool open() const { return open_; }
  IPMISession *get() { return &session_; }

 private:
  IPMISession session_{};
  bool open_ = false;
};

}  // namespace libipmi

#endif  // LIBBMCCMD_LOCAL_SESSION_H
