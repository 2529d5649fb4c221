// alertmaild: the mail alert daemon (see alertmaild.h).
//
//   alertmaild [IGNORED]
//
// Starts as a daemon, makes the alert pipes and mails every alert text
// written into /tmp/Alert_fifo, until it is killed.  Exit status 1 when it
// cannot start: more than one argument, a listener URL without a port, or
// no daemon.
//
// A pipe that cannot be made or opened (something else planted at its
// name) leaves only its own feature idle: the daemon logs it once and
// stays up, so that whatever supervises it does not give up on a daemon
// that keeps ending.  Without the alert pipe it waits until it is stopped.
//
// A read of the pipe that fails is not retried on the same descriptor,
// which would only fail again as fast as the loop turns: the daemon waits a
// second and opens the pipe anew (made again if it was removed).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alertmaild.h"
#include "bmc/fifo.h"
#include "bmc/sleep.h"
#include "debuglog.h"

namespace {

// The reading end blocks while the pipe is empty; holding it open for
// writing as well keeps a read from ever seeing the end of the pipe.
int open_alert_pipe() {
  const int fd = bmc_fifo_open(ALERT_FIFO, O_RDWR);
  if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Serves nothing more: no alert pipe can be had.
[[noreturn]] void idle() {
  for (;;) pause();
}

// The open alert pipe, or -1 (said once) when it cannot be opened.
int opened_alert_pipe() {
  const int fd = open_alert_pipe();
  if (fd < 0)
    IDBG_LINUXAPP_DbgOut(130, "alertmaild: %s cannot be opened (%s): no alert is mailed",
                         ALERT_FIFO, std::strerror(errno));
  return fd;
}

}  // namespace

int main(int argc, char **argv) {
  (void)argv;
  if (argc > 2) return 1;
  GetClientConfigInfo(&g_oClientConfig);
  const char *port = std::strrchr(g_oClientConfig.ListenerURL, ':');
  if (!port) {
    std::printf("usage: the listener URL is http://<address>:<port>[/<path>]\n");
    return 1;
  }
  if (daemonize() != 0) return 1;
  int fd = init_pipe() == 0 ? opened_alert_pipe() : -1;
  if (fd < 0) idle();
  for (;;) {
    if (ReceiveAndMailAlert(fd) == 0) continue;
    IDBG_LINUXAPP_DbgOut(130, "alertmaild: reading %s failed (%s); opening it again", ALERT_FIFO,
                         std::strerror(errno));
    close(fd);
    bmc_sleep(1);
    fd = prepare_alert_pipe() == 0 ? opened_alert_pipe() : -1;
    if (fd < 0) idle();
  }
}
