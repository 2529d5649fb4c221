// clpshelld: the CLP server daemon's stand-in.  It keeps the CLP service's
// jobs, their errors, the live sessions and the service configuration,
// seeded from a JSON fixture, and answers libclppacket's requests on
// /var/run/clpshelld.sock under the system root (BMC_SYSROOT).
//
//   clpshelld [FIXTURE]      (default: /conf/clpshelld.json under the root)
//
// Its state lives in the root's /conf/clpshelld.json: every change (a job
// deleted, a session modified) is written there before it is answered, so
// a daemon started again without FIXTURE goes on from where the last one
// stopped.  A FIXTURE given starts it from that fixture instead.
//
// It runs in the foreground until SIGTERM or SIGINT, removes its socket when
// it stops, and refuses to start while another clpshelld serves the same
// root.  Exit status: 0 after a signal, 1 bad arguments or fixture, 2
// another instance runs, 3 the socket cannot be set up.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bmc/sysroot.h"
#include "server.h"
#include "state.h"

namespace {

// The signalfd on which SIGTERM and SIGINT arrive once both are blocked.
class StopSignals {
 public:
  StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~StopSignals() {
    if (fd_ >= 0) ::close(fd_);
  }
  StopSignals(const StopSignals &) = delete;
  StopSignals &operator=(const StopSignals &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2 ||
      (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr, "usage: clpshelld [FIXTURE]\n");
    return 1;
  }
  // Blocked before anything else, so a stop request sent while the daemon
  // starts is kept for the loop rather than killing it half set up.
  StopSignals signals;
  if (signals.fd() < 0) {
    std::perror("clpshelld: signalfd");
    return 3;
  }
  const std::string state_file = bmc::rooted("/conf/clpshelld.json");
  const std::string fixture = argc == 2 ? argv[1] : state_file;
  clpshelld::State state;
  state.file = state_file;
  std::string error;
  if (!clpshelld::load_fixture(fixture, &state, &error)) {
    std::fprintf(stderr, "clpshelld: %s\n", error.c_str());
    return 1;
  }
  clpshelld::InstanceLock lock;
  if (!lock.held()) {
    std::fprintf(stderr, "clpshelld: %s\n", lock.error().c_str());
    return 2;
  }
  clpshelld::Listener listener;
  if (!listener.ok()) {
    std::fprintf(stderr, "clpshelld: %s\n", listener.error().c_str());
    return 3;
  }
  std::fprintf(stderr, "clpshelld: serving %zu jobs, %zu sessions\n", state.jobs.size(),
               state.sessions.size());
  clpshelld::serve(listener, signals.fd(), state);
  return 0;
}
