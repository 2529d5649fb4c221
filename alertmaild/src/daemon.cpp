// Becoming a daemon and making the pipes.
//
// Where this departs from a classic daemon start, and why:
// - The pipes are made owner read and write only, as every BMC pipe is
//   (bmc/fifo.h), rather than writable by everyone: their writers are BMC
//   services of the same user, and a pipe anyone may write lets any local
//   user mail forged alerts to the administrator.  A file or a link
//   planted where a pipe belongs is refused, never followed.
// - A supervisor that keeps the daemon's process itself (the system root's
//   start-daemon) sets BMC_DAEMON_FOREGROUND, and the daemon then stays in
//   the foreground as it does when init starts it.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alertmaild.h"
#include "bmc/fifo.h"
#include "debuglog.h"

namespace {

std::atomic<int> g_dummy_count{0};

bool supervised() {
  const char *foreground = std::getenv("BMC_DAEMON_FOREGROUND");
  return getppid() == 1 || (foreground && *foreground && *foreground != '0');
}

}  // namespace

int CheckCommandLine(int argc) { return argc == 1 || argc == 2 ? 0 : -1; }

int DummyPrintf(void) {
  ++g_dummy_count;
  return 0;
}

int daemonize(void) {
  if (!supervised()) {
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGPIPE}) signal(sig, SIG_IGN);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child > 0) std::exit(0);
    if (setpgid(0, 0) != 0) return -1;
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0) {
      ioctl(tty, TIOCNOTTY, nullptr);
      close(tty);
    }
  }
  for (int fd = 3; fd <= 24; ++fd) close(fd);
  errno = 0;
  [[maybe_unused]] const int in_root = chdir("/");
  umask(0);
  return 0;
}

void init_pipe(void) {
  for (const char *path : {SEL_EVENT_FIFO, ALERT_FIFO}) {
    if (bmc_fifo_prepare(path) == 0) continue;
    IDBG_LINUXAPP_DbgOut(130, "alertmaild: the pipe %s cannot be made: %s", path,
                         std::strerror(errno));
    std::printf("Creation of pipe failed.......Exiting");
    std::fflush(stdout);
    std::exit(1);
  }
}
