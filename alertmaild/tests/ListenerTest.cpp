// The indication listener with real clients on loopback: a request taken
// whole with the answers HTTP clients expect, requests that arrive in
// pieces, and connections that stall, break off or flood, after each of
// which the listener takes the next request.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "Indication.h"
#include "Listening.h"
#include "test_time.h"

namespace {

using alertmaild_test::ListenerSocket;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::scaled;

// A raw client connection.
class Raw {
 public:
  explicit Raw(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~Raw() { close(fd_); }
  bool connected() const { return connected_; }
  bool send_text(const std::string &text) {
    return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What arrives until `until` is in it (or, when `until` is empty, the
  // server closes), or the time is up.
  std::string read_until(const std::string &until, milliseconds limit) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (until.empty() || out.find(until) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return out;
      char buffer[512];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string head(std::size_t length, const std::string &more = "") {
  return "POST /alerts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/xml\r\n"
         "CIMExport: MethodRequest\r\nCIMExportMethod: ExportIndication\r\n" +
         more + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST(Listener, TakesARequestFromARealClientAndKeepsItsCredentialsOutOfTheLog) {
  ListenerSocket listener;
  const std::string body = alertmaild_test::fan_failure().body();
  testing::internal::CaptureStdout();
  auto received = listener.receive();
  // curl sends the head, waits for the 100 answer, then the body.
  const auto posted = alertmaild_test::post(
      listener.url(), body,
      {"Expect: 100-continue", "Authorization: Basic c2VjcmV0LXVzZXI6c2VjcmV0LXBhc3M="});
  const auto r = received.get();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(posted.error, "");
  EXPECT_EQ(posted.status, 200);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text.rfind("POST /alerts HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(r.text.substr(r.text.size() - body.size()), body);
  EXPECT_NE(r.text.find("Authorization: Basic"), std::string::npos)
      << "the caller gets the request as it came";
  EXPECT_NE(log.find("Client connection accepted."), std::string::npos);
  EXPECT_NE(log.find("\n Indication received :\nPOST /alerts"), std::string::npos) << log;
  EXPECT_NE(log.find("Authorization: (not shown)"), std::string::npos) << log;
  EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos) << "no credential in the log";
}

TEST(Listener, ContinueBeforeTheBodyAndTheAnswerAfterTheDocumentInPieces) {
  ListenerSocket listener;
  auto received = listener.receive();
  Raw client(listener.port());
  ASSERT_TRUE(client.connected());
  const std::string body = alertmaild_test::fan_failure().body();
  ASSERT_TRUE(client.send_text(head(body.size(), "Expect: 100-continue\r\n")));
  const std::string go_on = "HTTP/1.1 100 OK\r\n\r\n";
  EXPECT_EQ(client.read_until(go_on, scaled(seconds(10))), go_on);
  // Pieces of 199 bytes, the last held back: an answer before </CIM> would
  // come before the one below, and the request would lack its end.
  const std::size_t last = body.size() - 10;
  for (std::size_t at = 0; at < last; at += 199)
    ASSERT_TRUE(client.send_text(body.substr(at, std::min<std::size_t>(199, last - at))));
  ASSERT_TRUE(client.send_text(body.substr(last)));
  EXPECT_EQ(client.read_until("", scaled(seconds(10))), "HTTP/1.1 200 OK\r\n\r\n")
      << "one answer, then closed";
  const auto r = received.get();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, head(body.size(), "Expect: 100-continue\r\n") + body);
}

TEST(Listener, BrokenConnectionsFailAndTheNextRequestIsTaken) {
  ListenerSocket listener;
  const std::string body = alertmaild_test::fan_failure().body();
  struct Case {
    const char *what;
    std::string sent;
    bool hang_up;
    const char *logged;
  };
  const Case cases[] = {
      {"truncated", head(body.size()) + body.substr(0, body.size() / 2), true,
       "Error in receiving indication"},
      {"oversized", head(400000) + std::string(300000, 'x'), false, "longer than"},
      {"silent for five seconds", "", false, "select() fails. Closing socket..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    auto received = listener.receive();
    const auto start = std::chrono::steady_clock::now();
    {
      Raw client(listener.port());
      ASSERT_TRUE(client.connected());
      client.send_text(c.sent);
      if (!c.hang_up) {
        EXPECT_EQ(client.read_until("", scaled(seconds(60))), "") << "closed without an answer";
      }
    }
    const auto r = received.get();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.text, "");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // The point: a connection is given up within its 5 seconds, not held.
    EXPECT_LT(std::chrono::steady_clock::now() - start, scaled(seconds(50)));

    // The listener serves on.
    auto next = listener.receive();
    EXPECT_EQ(alertmaild_test::post(listener.url(), body).status, 200);
    EXPECT_EQ(next.get().rc, 0);
  }
}

TEST(Listener, ListeningSockets) {
  ListenerSocket taken;
  int fd = -1;
  EXPECT_EQ(MakeServerConnection(taken.port(), &fd), -1) << "the port is in use";
  EXPECT_EQ(MakeServerConnection(70000, &fd), -1);
  EXPECT_EQ(fd, -1);
}

}  // namespace
