// Temporary roots and daemon processes for the CLP tests (clp_testkit.h).

#include "clp_testkit.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

// POSIX has programs declare this variable themselves.
extern char **environ;

namespace clptest {

namespace fs = std::filesystem;

std::string daemon_program() { return CLPSHELLD_PROGRAM; }
std::string packet_library() { return CLPPACKET_LIBRARY; }
std::string default_fixture() { return CLPSHELLD_DEFAULT_FIXTURE; }

TempRoot::TempRoot(std::string_view) {}

fs::path TempRoot::at(std::string_view bmc_path) const {
  // Dropping the leading slash matters: joining a path with an absolute one discards the left
  // side, so "/tmp/r" / "/conf/x" would be "/conf/x" on the real system.
  return path() / fs::path(bmc_path).relative_path();
}

void TempRoot::install_packet_library() const {
  fs::path lib = at("/usr/local/lib/libclppacket.so");
  fs::create_directories(lib.parent_path());
  // Throws when the link already exists, so call this once per root.
  fs::create_symlink(packet_library(), lib);
}

namespace {

// The daemon of this pid holds the root's lock: a second daemon on a
// served root must not be taken for the first.
bool holds_lock(const fs::path &root, pid_t pid) {
  std::ifstream in(root / "var/run/clpshelld.pid");
  long recorded = 0;
  // A missing, empty or half-written file fails the extraction and gives false, so the constructor
  // simply polls again.
  return in >> recorded && recorded == pid;
}

bool accepts(const fs::path &root) {
  std::string path = (root / "var/run/clpshelld.sock").string();
  sockaddr_un address{};
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, the longest path accepted is
  // 107 characters.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // Follows the shell's convention: a daemon ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

Daemon::Daemon(const fs::path &root, const std::string &fixture) {
  // Everything the child needs is prepared before fork: the child only
  // calls execve.
  std::string program = daemon_program();
  // An inherited BMC_SYSROOT is left out of the copy, so the child sees only the one set here.
  std::vector<std::string> env_text{"BMC_SYSROOT=" + root.string()};
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "BMC_SYSROOT=", 12) != 0) env_text.emplace_back(*e);
  std::vector<char *> env;
  // These pointers refer into env_text, which must not grow or change from here until execve.
  for (auto &e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string name = "clpshelld";
  std::string fixture_arg = fixture;
  char *argv[] = {name.data(), fixture_arg.data(), nullptr};

  pid_ = ::fork();
  if (pid_ == 0) {
    ::execve(program.c_str(), argv, env.data());
    ::_exit(127);
  }
  if (pid_ < 0) return;
  // If time runs out, the child is still running with ready_ false; stop() or the destructor ends
  // it later.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int ws = 0;
    if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
      status_ = status_of(ws);
      // Once reaped, the pid may be given to another process, so it is forgotten and no later call
      // can signal it.
      pid_ = -1;
      return;
    }
    if (holds_lock(root, pid_) && accepts(root)) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Daemon::~Daemon() { stop(); }

int Daemon::reap(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    int ws = 0;
    if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
      status_ = status_of(ws);
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // When the time runs out, pid_ stays set and the old status is returned; callers look at pid_ to
  // tell the cases apart.
  return status_;
}

int Daemon::stop(int signal) {
  if (pid_ > 0) {
    ::kill(pid_, signal);
    reap(10);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int ws = 0;
    // Can wait without a limit, since SIGKILL cannot be caught or ignored.
    if (::waitpid(pid_, &ws, 0) == pid_) status_ = status_of(ws);
    pid_ = -1;
  }
  // Calling stop() again is harmless: with pid_ at -1 it just returns the stored status, as
  // happens when the destructor follows an explicit stop.
  ready_ = false;
  return status_;
}

int Daemon::wait_exit() {
  reap(10);
  return pid_ > 0 ? stop() : status_;
}

}  // namespace clptest
