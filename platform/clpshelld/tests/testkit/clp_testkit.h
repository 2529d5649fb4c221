// Test helpers for everything that talks to clpshelld: a temporary system
// root and the daemon running on it, both cleaned up by their destructors
// whatever the test's outcome.
#ifndef CLP_TESTKIT_H
#define CLP_TESTKIT_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "test_root.h"

namespace clptest {

// The built daemon program, libclppacket and the default fixture.
std::string daemon_program();
std::string packet_library();
std::string default_fixture();

// A fresh system root (see tests/support/test_root.h) with the CLP tests'
// helpers.  The tag is kept for callers; the folder name is the shared one.
class TempRoot : public testing_support::TestRoot {
 public:
  explicit TempRoot(std::string_view tag);

  // The rooted form of an absolute BMC path.
  std::filesystem::path at(std::string_view bmc_path) const;
  // Makes libclppacket visible where the providers look for it
  // (/usr/local/lib under the root).
  void install_packet_library() const;
};

// clpshelld running on a root with a fixture.  The constructor waits until
// the daemon accepts connections or has exited; the destructor stops it
// (SIGTERM, then SIGKILL if it lingers) and reaps it.
class Daemon {
 public:
  Daemon(const std::filesystem::path &root, const std::string &fixture);
  ~Daemon();
  Daemon(const Daemon &) = delete;
  Daemon &operator=(const Daemon &) = delete;

  // True while the daemon accepts connections.
  bool ready() const { return ready_; }
  // Stops the daemon with the signal (SIGKILL if it lingers) and returns
  // its exit status (128 + signal when a signal ended it, -1 when it could
  // not be reaped).
  int stop(int signal = 15 /* SIGTERM */);
  // Waits for a daemon that ends by itself; its exit status as for stop().
  int wait_exit();

 private:
  int reap(int seconds);
  pid_t pid_ = -1;
  bool ready_ = false;
  int status_ = -1;
};

}  // namespace clptest

#endif  // CLP_TESTKIT_H
