// alertmaild: the mail alert daemon (see alertmaild.h).
//
//   alertmaild [IGNORED]
//
// Starts as a daemon, makes the alert pipes and mails every alert text
// written into /tmp/Alert_fifo, until it is killed.  Exit status 1 when it
// cannot start: more than one argument, a listener URL without a port, no
// daemon, no pipes, or a pipe that cannot be opened.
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
  init_pipe();
  int fd = open_alert_pipe();
  if (fd < 0) {
    std::perror("open");
    return 1;
  }
  for (;;) {
    if (ReceiveAndMailAlert(fd) == 0) continue;
    IDBG_LINUXAPP_DbgOut(130, "alertmaild: reading %s failed (%s); opening it again", ALERT_FIFO,
                         std::strerror(errno));
    close(fd);
    bmc_sleep(1);
    init_pipe();
    fd = open_alert_pipe();
    if (fd < 0) {
      std::perror("open");
      return 1;
    }
  }
}
