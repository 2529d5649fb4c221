// Where clpshelld listens: the Unix socket /var/run/clpshelld.sock under the
// system root.  Shared by the client side and the daemon.
#ifndef CLPPACKET_SOCKET_PATH_H
#define CLPPACKET_SOCKET_PATH_H

#include <sys/un.h>

#include <cstring>
#include <string>

#include "bmc/sysroot.h"

namespace clpwire {

inline std::string socket_path() { return bmc::rooted("/var/run/clpshelld.sock"); }

// The socket's address; false when the rooted path does not fit a Unix
// socket address (a root too deep), which callers treat as "no daemon".
inline bool socket_address(sockaddr_un *address) {
  std::string path = socket_path();
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace clpwire

#endif  // CLPPACKET_SOCKET_PATH_H
