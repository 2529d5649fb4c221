// Sockets of the tests' own servers and clients on the loopback address,
// on ports the system picks, so tests that run side by side never meet.
#ifndef TESTS_SUPPORT_LOOPBACK_H
#define TESTS_SUPPORT_LOOPBACK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace testing_support {

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to 127.0.0.1 on a
// free port, listening with `backlog` when it is above 0; its port in
// *port. Throws when there is none.
inline int bind_loopback(int type, std::uint16_t *port, int backlog = 0) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      (backlog > 0 && listen(fd, backlog) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free loopback port");
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// A loopback port of `type` that nothing holds right now.
inline std::uint16_t free_loopback_port(int type = SOCK_STREAM) {
  std::uint16_t port = 0;
  close(bind_loopback(type, &port));
  return port;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_LOOPBACK_H
