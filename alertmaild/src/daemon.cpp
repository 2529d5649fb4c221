// Becoming a daemon and making the pipes.
//
// Where this departs from a classic daemon start, and why:
// - The pipes are made owner read and write only, as every BMC pipe is
//   (bmc/fifo.h), rather than writable by everyone: their writers are BMC
//   services of the same user, and a pipe anyone may write lets any local
//   user mail forged alerts to the administrator.  A file or a link
//   planted where a pipe belongs is refused, never followed.
// - A pipe that cannot be made (something else planted at its name) does
//   not end the daemon: the refusal is logged once and only that pipe's
//   feature stays idle.  Ending would not help, as the planted name is
//   still there at the next start, and a supervisor that restarts the
//   daemon gives up on one that keeps ending, taking the rest of the stack
//   with it.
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

// Makes the pipe; when it cannot be made, says so once in the debug log
// (after bmc/fifo.h's line naming what was refused) with what goes without
// it.
int prepare(const char *path, const char *without) {
  if (bmc_fifo_prepare(path) == 0) return 0;
  IDBG_LINUXAPP_DbgOut(130, "alertmaild: the pipe %s cannot be made (%s): %s", path,
                       std::strerror(errno), without);
  return -1;
}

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

int prepare_alert_pipe(void) {
  return prepare(ALERT_FIFO, "no alert is mailed until a pipe replaces it and alertmaild restarts");
}

int init_pipe(void) {
  prepare(SEL_EVENT_FIFO, "the object manager's alert delivery cannot use it");
  return prepare_alert_pipe();
}
