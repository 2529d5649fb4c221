// alertmaild: the mail alert daemon (see alertmaild.h).
//
//   alertmaild [IGNORED]
//
// Starts as a daemon, makes the alert pipes and mails every alert text
// written into /tmp/Alert_fifo, until it is killed.  Exit status 1 when it
// cannot start: more than one argument, a listener URL without a port, no
// daemon, no pipes -- or when reading the pipe fails, where going on would
// only spin.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alertmaild.h"
#include "bmc/fifo.h"
#include "debuglog.h"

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
  // The reading end blocks while the pipe is empty; holding it open for
  // writing as well keeps a read from ever seeing the end of the pipe.
  const int fd = bmc_fifo_open(ALERT_FIFO, O_RDWR);
  if (fd < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    std::perror("open");
    return 1;
  }
  for (;;) {
    if (ReceiveAndMailAlert(fd) != 0) {
      IDBG_LINUXAPP_DbgOut(130, "alertmaild: reading %s failed: %s", ALERT_FIFO,
                           std::strerror(errno));
      return 1;
    }
  }
}
