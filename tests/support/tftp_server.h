// A real TFTP server for the firmware download tests: Debian's atftpd,
// serving the files of a fresh folder on 127.0.0.1 at an ephemeral port,
// stopped and reaped (its folder removed) when the object goes.  It runs
// unprivileged: started by root it drops to nobody (so its folder and
// files are world-readable), started by anyone else it stays that user.
// Also a silent UDP port, a server that never answers, and a server whose
// file never ends.
#ifndef TESTS_SUPPORT_TFTP_SERVER_H
#define TESTS_SUPPORT_TFTP_SERVER_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

extern char **environ;

namespace testing_support {

// A UDP socket bound to a free loopback port; closed with the object.
class LoopbackUdp {
 public:
  LoopbackUdp() { fd_ = bind_loopback(SOCK_DGRAM, &port_); }
  ~LoopbackUdp() {
    if (fd_ >= 0) close(fd_);
  }
  LoopbackUdp(const LoopbackUdp &) = delete;
  LoopbackUdp &operator=(const LoopbackUdp &) = delete;
  std::uint16_t port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class TftpServer {
 public:
  static constexpr const char *kServer = "/usr/sbin/atftpd";

  // Whether the server and the client the downloads use are installed.
  static bool available() {
    return access(kServer, X_OK) == 0 && access("/usr/bin/atftp", X_OK) == 0;
  }

  TftpServer() {
    char folder[] = "/tmp/bmc-tftp-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("no folder for the TFTP server");
    folder_ = folder;
    chmod(folder, 0755);
    // The port is free when chosen; another process may take it before the
    // server binds it, so a server that does not come up is tried again.
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
      port_ = LoopbackUdp().port();
      start();
      if (!ready()) stop();
    }
    if (pid_ < 0) {
      remove_folder();
      throw std::runtime_error("atftpd did not start");
    }
  }
  ~TftpServer() {
    stop();
    remove_folder();
  }
  TftpServer(const TftpServer &) = delete;
  TftpServer &operator=(const TftpServer &) = delete;

  std::uint16_t port() const { return port_; }
  // Serves bytes as the file name.
  void put(const std::string &name, const std::string &bytes) const {
    std::filesystem::path p = folder_ / name;
    std::filesystem::create_directories(p.parent_path());
    chmod(p.parent_path().c_str(), 0755);
    std::ofstream(p, std::ios::binary) << bytes;
    chmod(p.c_str(), 0644);
  }

 private:
  void start() {
    std::vector<std::string> args = {
        kServer,    "--daemon", "--no-fork",           "--logfile",
        "-",        "--port",   std::to_string(port_), "--bind-address",
        "127.0.0.1"};
    if (geteuid() != 0) {  // keep this user: only root may become nobody
      const passwd *pw = getpwuid(geteuid());
      const group *gr = getgrgid(getegid());
      if (pw && gr)
        args.insert(args.end(), {"--user", std::string(pw->pw_name) + "." + gr->gr_name});
    }
    args.push_back(folder_.string());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, kServer, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // Asks for a file that is not there until the server answers (an error
  // packet) or five seconds pass.
  bool ready() {
    if (pid_ < 0) return false;
    LoopbackUdp client;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = std::string("\0\1probe\0octet\0", 15);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      to.sin_port = htons(port_);
      sendto(client.fd(), request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&to),
             sizeof to);
      pollfd p{client.fd(), POLLIN, 0};
      if (poll(&p, 1, 100) == 1) {
        char answer[516];
        if (recv(client.fd(), answer, sizeof answer, 0) >= 4) return true;
      }
    }
    return false;
  }
  void stop() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  void remove_folder() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// A TFTP server on 127.0.0.1 at an ephemeral port that answers every read
// request with a file that never ends: 512-byte blocks, each sent
// `interval` after the acknowledgement of the one before, for as long as
// the client acknowledges them (one transfer at a time) or until the object
// goes.  A slow server with a small interval, a flood with none.
class EndlessTftp {
 public:
  explicit EndlessTftp(std::chrono::milliseconds interval)
      : interval_(interval), thread_([this] { serve(); }) {}
  ~EndlessTftp() {
    stop_ = true;
    thread_.join();
  }
  EndlessTftp(const EndlessTftp &) = delete;
  EndlessTftp &operator=(const EndlessTftp &) = delete;

  std::uint16_t port() const { return listen_.port(); }
  // The bytes whose acknowledgement arrived so far.
  std::size_t sent() const { return sent_; }

 private:
  using Clock = std::chrono::steady_clock;

  void serve() {
    while (!stop_) {
      pollfd p{listen_.fd(), POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      sockaddr_in client{};
      socklen_t len = sizeof client;
      unsigned char request[516];
      ssize_t n = recvfrom(listen_.fd(), request, sizeof request, 0,
                           reinterpret_cast<sockaddr *>(&client), &len);
      if (n >= 4 && request[0] == 0 && request[1] == 1) transfer(client);  // a read request
    }
  }
  // Sends blocks from a port of its own, as a TFTP transfer does, resending
  // a block that is not acknowledged within a second (five times at most).
  void transfer(const sockaddr_in &client) {
    LoopbackUdp tid;
    std::string block(4 + 512, 'x');
    block[0] = 0;
    block[1] = 3;  // DATA
    for (std::uint32_t number = 1; !stop_; ++number) {
      block[2] = static_cast<char>((number >> 8) & 0xFF);  // numbers roll over past 65535
      block[3] = static_cast<char>(number & 0xFF);
      bool acknowledged = false;
      for (int tries = 0; tries < 5 && !acknowledged && !stop_; ++tries) {
        sendto(tid.fd(), block.data(), block.size(), 0, reinterpret_cast<const sockaddr *>(&client),
               sizeof client);
        for (auto until = Clock::now() + std::chrono::seconds(1);
             !acknowledged && !stop_ && Clock::now() < until;) {
          pollfd p{tid.fd(), POLLIN, 0};
          if (poll(&p, 1, 50) != 1) continue;
          unsigned char answer[516];
          ssize_t n = recv(tid.fd(), answer, sizeof answer, 0);
          if (n >= 2 && answer[1] == 5) return;  // the client gave up
          acknowledged = n >= 4 && answer[1] == 4 &&
                         ((answer[2] << 8) | answer[3]) == static_cast<int>(number & 0xFFFF);
        }
      }
      if (!acknowledged) return;
      sent_ += 512;
      for (auto until = Clock::now() + interval_; !stop_ && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  const std::chrono::milliseconds interval_;
  LoopbackUdp listen_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TFTP_SERVER_H
