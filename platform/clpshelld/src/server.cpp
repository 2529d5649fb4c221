// The one-instance lock, the listening socket and the serving loop of
// clpshelld (server.h).
//
// The loop is single-threaded and answers one request per connection, so
// requests are applied in the order their connections are accepted.  A
// client gets a few seconds to send its request; a slow or silent one is
// dropped so it cannot hold the daemon.

#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bmc/sysroot.h"
#include "socket_path.h"
#include "wire.h"

namespace clpshelld {

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(5);

std::string errno_text(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes /var/run under the system root when a staged root lacks it.
void ensure_run_folder() {
  std::error_code ec;
  std::filesystem::create_directories(bmc::rooted("/var/run"), ec);
}

bool trusted_peer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == 0 || peer.uid == ::geteuid();
}

void serve_connection(int fd, State &state) {
  if (!trusted_peer(fd)) return;
  std::int32_t type = 0;
  std::string payload;
  if (!clpwire::read_frame(fd, clpwire::kMaxRequestBody,
                           std::chrono::steady_clock::now() + kRequestTimeout, &type, &payload))
    return;
  clpwire::Request request;
  clpwire::Reply reply;
  if (clpwire::decode(type, payload, &request)) {
    reply = handle(state, request);
  } else {
    reply.type = SMP_REFUSED_REPLY;
    reply.reason = "malformed request";
  }
  if (!clpwire::write_frame(fd, reply.type, clpwire::encode(reply)))
    std::fprintf(stderr, "clpshelld: a client left before its reply\n");
}

}  // namespace

InstanceLock::InstanceLock() : path_(bmc::rooted("/var/run/clpshelld.pid")) {
  ensure_run_folder();
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error_ = errno_text(path_.c_str());
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ =
        errno == EWOULDBLOCK ? "another clpshelld is running on this root" : errno_text("flock");
    ::close(fd);
    return;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.data(), pid.size()) < 0)
    std::fprintf(stderr, "clpshelld: cannot record the pid in %s\n", path_.c_str());
  fd_ = fd;
}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

Listener::Listener() : path_(clpwire::socket_path()) {
  sockaddr_un address{};
  if (!clpwire::socket_address(&address)) {
    error_ = "socket path too long: " + path_;
    return;
  }
  ensure_run_folder();
  // Only the lock holder gets here, so a socket file left behind by a daemon
  // that died is stale.
  ::unlink(path_.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = errno_text("socket");
    return;
  }
  mode_t old_mask = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
  ::umask(old_mask);
  if (bound != 0 || ::listen(fd, 16) != 0) {
    error_ = errno_text(path_.c_str());
    ::close(fd);
    if (bound == 0) ::unlink(path_.c_str());
    return;
  }
  fd_ = fd;
}

Listener::~Listener() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

void serve(const Listener &listener, int stop_fd, State &state) {
  for (;;) {
    pollfd fds[2] = {{listener.fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("clpshelld: poll");
      return;
    }
    if (fds[1].revents) {
      signalfd_siginfo info{};
      if (::read(stop_fd, &info, sizeof info) == sizeof info)
        std::fprintf(stderr, "clpshelld: stopping on signal %u\n", info.ssi_signo);
      return;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    serve_connection(client, state);
    ::close(client);
  }
}

}  // namespace clpshelld
