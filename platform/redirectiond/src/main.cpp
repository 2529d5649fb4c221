// redirectiond: a redirection daemon's stand-in.  A staged root runs it
// under the name of the daemon it stands for (kvmhostd, solbridge,
// conterm), through the root's start-daemon, so that the root's ps lists it
// and its killall stops it.  It serves nothing: it runs until SIGTERM,
// SIGINT or SIGHUP.
//
//   redirectiond [--marker PATH]
//
// With --marker it creates PATH (a BMC path, taken under BMC_SYSROOT, made
// as a trusted file: bmc/trusted_file.h) once it runs and removes it when
// it stops, as the serial-over-LAN session marks itself active with
// /tmp/solsessionactive1; without a root it refuses, so the machine's own
// /tmp is never written.  Exit status: 0
// after a signal, 1 bad arguments or a marker that cannot be created.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"

int main(int argc, char **argv) {
  std::string marker;
  if (argc == 3 && std::strcmp(argv[1], "--marker") == 0 && argv[2][0] == '/' &&
      bmc_sysroot()[0] != '\0') {
    marker = bmc::rooted(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: redirectiond [--marker PATH]\n");
    return 1;
  }
  // Blocked before the marker exists, so a stop that arrives at once still
  // removes it.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  if (!marker.empty()) {
    int fd = bmc_file_open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "redirectiond: cannot create %s\n", marker.c_str());
      return 1;
    }
    close(fd);
  }
  std::printf("%s: running\n", argv[0]);
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  if (!marker.empty()) std::remove(marker.c_str());
  std::printf("%s: stopped by signal %d\n", argv[0], signal);
  return 0;
}
