// The indication listener of the daemon, run for one request on a thread
// of the test, and a real HTTP client (libcurl) that posts to it.
#ifndef ALERTMAILD_TESTS_LISTENING_H
#define ALERTMAILD_TESTS_LISTENING_H

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "alertmaild.h"

namespace alertmaild_test {

// A listening socket of MakeServerConnection on an ephemeral port, or one
// on a given port (one a listener may be on), bound to a loopback address
// of its own so that tests running at the same time do not meet.
class ListenerSocket {
 public:
  ListenerSocket() {
    if (MakeServerConnection(0, &fd_) != 0) throw std::runtime_error("no listener socket");
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  explicit ListenerSocket(uint16_t port) : port_(port) {
    std::srand(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::time(nullptr)));
    for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(0x7F000000u | (static_cast<uint32_t>(std::rand()) & 0xFFFF00u) |
                                (1u + static_cast<uint32_t>(std::rand()) % 254u));
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
          listen(fd, 1) == 0) {
        fd_ = fd;
        char text[INET_ADDRSTRLEN] = {};
        address_ = inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
      } else if (fd >= 0) {
        close(fd);
      }
    }
    if (fd_ < 0) throw std::runtime_error("no listener socket on port " + std::to_string(port));
  }
  ~ListenerSocket() { close(fd_); }
  ListenerSocket(const ListenerSocket &) = delete;
  ListenerSocket &operator=(const ListenerSocket &) = delete;

  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  std::string url() const { return "http://" + address_ + ":" + std::to_string(port_) + "/alerts"; }

  struct Received {
    int rc = -1;
    std::string text;  // "" without one
  };
  // ReceiveAlert for one connection, on its own thread.
  std::future<Received> receive() const {
    return std::async(std::launch::async, [fd = fd_] {
      Received r;
      char *text = nullptr;
      r.rc = ReceiveAlert(fd, &text);
      if (text) r.text = text;
      std::free(text);
      return r;
    });
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string address_ = "127.0.0.1";
};

struct Posted {
  long status = 0;
  std::string answer;
  std::string error;
};

inline size_t keep(char *data, size_t size, size_t count, void *out) {
  static_cast<std::string *>(out)->append(data, size * count);
  return size * count;
}

// POSTs the body as a CIM server exports an indication.
inline Posted post(const std::string &url, const std::string &body,
                   const std::vector<std::string> &extra_headers = {}) {
  Posted p;
  CURL *curl = curl_easy_init();
  curl_slist *headers = nullptr;
  for (const std::string &h :
       {std::string("Content-Type: application/xml; charset=\"utf-8\""),
        std::string("CIMExport: MethodRequest"), std::string("CIMExportMethod: ExportIndication")})
    headers = curl_slist_append(headers, h.c_str());
  for (const std::string &h : extra_headers) headers = curl_slist_append(headers, h.c_str());
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &p.answer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl) != CURLE_OK) p.error = error;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &p.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return p;
}

}  // namespace alertmaild_test

#endif  // ALERTMAILD_TESTS_LISTENING_H
