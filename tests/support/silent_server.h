// A server that never answers, for tests of what waits on one: a socket on
// an ephemeral port of 127.0.0.1 that accepts connections and holds them
// without reading or writing a byte, as a hung mail server does.  close()
// (or the destructor) drops every connection, which ends the client's wait.
#ifndef TESTS_SUPPORT_SILENT_SERVER_H
#define TESTS_SUPPORT_SILENT_SERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "loopback.h"

namespace testing_support {

class SilentServer {
 public:
  SilentServer() { socket_ = bind_loopback(SOCK_STREAM, &port_, 16); }
  ~SilentServer() { close(); }
  SilentServer(const SilentServer &) = delete;
  SilentServer &operator=(const SilentServer &) = delete;

  uint16_t port() const { return port_; }

  // Accepts connections until `count` are held or the time is up; whether
  // they are.
  bool hold(std::size_t count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (held_.size() < count && socket_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{socket_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      const int fd = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) held_.push_back(fd);
    }
    return held_.size() >= count;
  }

  // Drops every connection and stops listening.
  void close() {
    for (int fd : held_) ::close(fd);
    held_.clear();
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
  std::vector<int> held_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_SILENT_SERVER_H
