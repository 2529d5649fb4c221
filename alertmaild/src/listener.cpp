// The indication listener: one loopback socket, one connection at a time,
// one CIM-XML export request taken from each.
//
// Where this departs from the simplest listener, and why:
// - A request may hold at most kMaxRequest bytes, and a connection has
//   kConnectionTime in all to send it: a client cannot exhaust the memory
//   or hold the listener.
// - The request is printed with the values of its Authorization headers
//   replaced, so no credential reaches the log.
// - Waiting uses poll, which has no limit on descriptor numbers, and
//   accept is repeated only on errors that pass (an interrupted call, a
//   connection gone before it was taken, exhausted descriptors after a
//   pause); any other error fails.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "alertmaild.h"

namespace {

constexpr std::size_t kMaxRequest = 256 * 1024;
constexpr std::size_t kReceiveSize = 199;
constexpr std::chrono::seconds kConnectionTime{5};
constexpr const char *kContinue = "HTTP/1.1 100 OK\r\n\r\n";

// The request as it may be printed: each Authorization and
// Proxy-Authorization header's value replaced.
std::string printable(std::string_view request) {
  std::string out;
  std::size_t at = 0;
  const std::size_t head_end = request.find("\r\n\r\n");
  while (at < request.size()) {
    std::size_t end = request.find('\n', at);
    end = end == std::string_view::npos ? request.size() : end + 1;
    std::string_view line = request.substr(at, end - at);
    std::string lower(line.substr(0, std::min<std::size_t>(line.size(), 20)));
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool credential =
        (head_end == std::string_view::npos || at < head_end) &&
        (lower.rfind("authorization:", 0) == 0 || lower.rfind("proxy-authorization:", 0) == 0);
    if (credential) {
      out.append(line.substr(0, line.find(':') + 1));
      out.append(" (not shown)\r\n");
    } else {
      out.append(line);
    }
    at = end;
  }
  return out;
}

void print_request(const std::string &request) {
  std::printf("\n Indication received :\n%s\n", printable(request).c_str());
  std::fflush(stdout);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The next connection; -1 on an error that does not pass.
int next_connection(int listening_socket) {
  for (;;) {
    const int fd = accept(listening_socket, nullptr, nullptr);
    if (fd >= 0) return fd;
    switch (errno) {
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
      case ENETDOWN:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case ENONET:
      case EHOSTUNREACH:
      case ENETUNREACH:
        continue;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      default:
        return -1;
    }
  }
}

// Reads the request from the connection; true once "</CIM>" arrived.
bool read_request(int fd, std::string *text) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + kConnectionTime;
  bool head_seen = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      std::printf("\n select() fails. Closing socket...");
      return false;
    }
    char buffer[kReceiveSize];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::printf("\nError in receiving indication");
      return false;
    }
    if (text->size() + static_cast<std::size_t>(n) > kMaxRequest) {
      std::printf("\nIndication longer than %zu bytes", kMaxRequest);
      return false;
    }
    text->append(buffer, static_cast<std::size_t>(n));
    if (!head_seen && text->find("\r\n\r\n") != std::string::npos) {
      head_seen = true;
      if (text->find("Expect:") != std::string::npos) send_all(fd, kContinue);
    }
    if (text->find("</CIM>") != std::string::npos) return true;
  }
}

}  // namespace

int MakeServerConnection(int port, int *sock) {
  if (!sock || port < 0 || port > 65535) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int reuse = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  *sock = fd;
  return 0;
}

int ReceiveAlert(int listening_socket, char **text) {
  if (!text) return -1;
  *text = nullptr;
  std::printf("\n Waiting for client connection ");
  std::fflush(stdout);
  const int fd = next_connection(listening_socket);
  if (fd < 0) return -1;
  std::printf("\nClient connection accepted.\nWaiting for indication ");
  std::string request;
  const bool complete = read_request(fd, &request);
  if (complete && !send_all(fd, "HTTP/1.1 200 OK\r\n\r\n"))
    std::printf("\nError in Sending response to indication");
  close(fd);
  print_request(request);
  if (!complete) return -1;
  *text = static_cast<char *>(std::malloc(request.size() + 1));
  if (!*text) return -1;
  std::memcpy(*text, request.c_str(), request.size() + 1);
  return 0;
}
