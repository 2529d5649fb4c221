// A CIM-XML indication listener for tests: a real HTTP server on an
// ephemeral port of 127.0.0.1, in a thread of the test, that keeps every
// request it receives.  It can also misbehave as a broken listener does:
// answer 500, answer 200 with an ERROR element, take the request and never
// answer, or send the request elsewhere (307 with a Location).  The
// destructor stops it and closes every connection.
#ifndef TESTS_SUPPORT_HTTP_LISTENER_H
#define TESTS_SUPPORT_HTTP_LISTENER_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback.h"

namespace testing_support {

// A poll loop in one background thread drives the listener, while the test reads what arrived from
// its own thread. The constructor binds the socket and opens a wake pipe before it starts that
// thread. serve() gathers each connection's bytes until complete() finds a whole request, take()
// parses and stores it, and answer() replies as the mode says. The stored requests are shared
// between the threads under a mutex, and the test gets copies of them. The destructor wakes the
// loop through the pipe and joins the thread before it closes the descriptors the loop polls.
class HttpListener {
 public:
  enum class Mode { kAnswer, kFail500, kCimError, kHang, kRedirect };

  struct Request {
    std::string method, target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  // `location`: where kRedirect sends the request.
  explicit HttpListener(Mode mode = Mode::kAnswer, std::string location = "")
      : mode_(mode), location_(std::move(location)) {
    // The socket is already listening when the constructor returns, so a client can connect at
    // once, even before the thread first polls.
    socket_ = bind_loopback(SOCK_STREAM, &port_, 16);
    if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("the test listener has no pipe");
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpListener() {
    (void)!write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : {socket_, wake_[0], wake_[1]}) close(fd);
  }
  HttpListener(const HttpListener &) = delete;
  HttpListener &operator=(const HttpListener &) = delete;

  uint16_t port() const { return port_; }
  std::string url(const std::string &path = "/cimlistener") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits until at least `count` requests arrived or the time is up.
  std::vector<Request> wait_for(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // On a timeout the result holds fewer than `count` requests, so the caller must check its
    // size.
    arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
    return requests_;
  }

 private:
  struct Connection {
    int fd;
    std::string in;
    // Under kHang the connection stays open with its bytes still in `in`; the flag keeps later
    // bytes from storing the same request twice.
    bool answered = false;
  };

  void serve() {
    std::vector<Connection> connections;
    for (;;) {
      // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listening socket, and
      // connections[k] is at slot k + 2.
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {socket_, POLLIN, 0}};
      for (const Connection &c : connections) fds.push_back({c.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents & POLLIN) {
        int fd = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        // Appended after `fds` was built, so the new connection is first polled in the next round
        // and the indexes below still match.
        if (fd >= 0) connections.push_back({fd, ""});
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Connection &c = connections[i - 2];
        char buffer[8192];
        ssize_t n = read(c.fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(c.fd);
          // Marks the connection for removal after the loop; erasing it here would shift the later
          // ones away from their slots.
          c.fd = -1;
          continue;
        }
        c.in.append(buffer, static_cast<std::size_t>(n));
        if (!c.answered && complete(c.in)) {
          c.answered = true;
          // Stored before the reply goes out, so a client that has its answer can count on the
          // request being in requests().
          take(c.in);
          if (mode_ != Mode::kHang) {
            answer(c.fd);
            close(c.fd);
            c.fd = -1;
          }
        }
      }
      std::erase_if(connections, [](const Connection &c) { return c.fd < 0; });
    }
    for (const Connection &c : connections) close(c.fd);
  }

  static std::size_t content_length(const std::string &head) {
    std::string lower = head;
    for (char &ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    std::size_t at = lower.find("\r\ncontent-length:");
    // 17 is the length of "\r\ncontent-length:", and lowering the case keeps offsets the same in
    // `head`. stoul skips the blank before the digits and stops at the line's end. Without the
    // header the body counts as empty.
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
  }
  static bool complete(const std::string &in) {
    std::size_t end = in.find("\r\n\r\n");
    // With the blank line found at 100 and a length of 20, the request is whole at 124 bytes.
    return end != std::string::npos && in.size() >= end + 4 + content_length(in.substr(0, end));
  }

  void take(const std::string &in) {
    Request r;
    std::size_t end = in.find("\r\n\r\n");
    std::string head = in.substr(0, end);
    r.body = in.substr(end + 4, content_length(head));
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    r.method = first.substr(0, first.find(' '));
    // "POST /cimlistener HTTP/1.1" leaves "/cimlistener HTTP/1.1" here, and the next line cuts the
    // version off.
    r.target = first.substr(first.find(' ') + 1);
    r.target = r.target.substr(0, r.target.find(' '));
    // `at` stands on the line break before each header, hence the steps of 2; a head with no
    // headers skips the loop.
    for (std::size_t at = line_end; at != std::string::npos && at < head.size();) {
      std::size_t next = head.find("\r\n", at + 2);
      std::string line =
          head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char &ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        // A header sent twice keeps its last value.
        r.headers[name] = value == std::string::npos ? "" : line.substr(value);
      }
      at = next;
    }
    // Parsing is done by now, so the lock covers just the append and the wake-up of wait_for().
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
    arrived_.notify_all();
  }

  void answer(int fd) const {
    std::string body, status = "200 OK", more;
    if (mode_ == Mode::kFail500) {
      status = "500 Internal Server Error";
    } else if (mode_ == Mode::kRedirect) {
      status = "307 Temporary Redirect";
      more = "Location: " + location_ + "\r\n";
    } else {
      body =
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
          "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEEXPRSP>"
          "<EXPMETHODRESPONSE NAME=\"ExportIndication\">";
      body += mode_ == Mode::kCimError ? "<ERROR CODE=\"1\"/>" : "<IRETURNVALUE></IRETURNVALUE>";
      body += "</EXPMETHODRESPONSE></SIMPLEEXPRSP></MESSAGE></CIM>";
    }
    // The 500 and 307 replies have an empty body and so a Content-Length of 0.
    std::string reply =
        "HTTP/1.1 " + status + "\r\n" + more +
        "Content-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(fd, reply.data(), reply.size());
  }

  Mode mode_;
  std::string location_;
  int socket_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  // Mutable, as is the condition below, so that the const readers can lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Request> requests_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_HTTP_LISTENER_H
