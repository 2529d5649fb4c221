// daemonwatch ROOT [NAME...]: run.sh's watch over the daemons of its stack's
// root while the stack serves (the rules are daemon_watch.h's).  Every
// second it looks at the kept daemons NAME... and at the daemons that follow
// their service; a kept daemon is started again by the root's
// /usr/libexec/start-kept NAME (the kept daemons' start commands, which take
// the stack's settings from the environment run.sh gives it).  Its lines go
// to standard error, each after the time, as run.sh's own ("... run.sh:
// cimomd runs again (pid 4790)").
//
// It runs until SIGTERM or SIGINT (exit status 0; a start under way is
// finished first, so that nothing is started once the watch has gone) or
// until a kept daemon keeps ending (exit status 1: run.sh then stops the
// stack).  Exit status 2 for a wrong command line.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "bmc/logtime.h"
#include "daemon_watch.h"
#include "root_daemon.h"

extern char **environ;

namespace {

volatile sig_atomic_t g_stopping = 0;

void on_stop(int) { g_stopping = 1; }

class RootHost : public daemon_watch::Host {
 public:
  explicit RootHost(std::string root) : root_(std::move(root)) {}

  daemon_watch::Clock::time_point now() override { return daemon_watch::Clock::now(); }

  // Cut short by a signal that stops the watch.
  void sleep(daemon_watch::Clock::duration duration) override {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    timespec left{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (nanosleep(&left, &left) == -1 && errno == EINTR && !g_stopping) {
    }
  }

  std::string running(const std::string &name) override {
    return root_daemon::daemon_pid(root_, name);
  }

  std::string recorded(const std::string &name) override {
    return root_daemon::recorded_pid(root_, name);
  }

  bool start(const std::string &name) override {
    const std::string starter = root_ + "/usr/libexec/start-kept";
    std::vector<char *> argv = {const_cast<char *>(starter.c_str()),
                                const_cast<char *>(name.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, starter.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      return false;
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  void say(const std::string &line) override {
    char stamp[BMC_LOG_TIME_LENGTH + 1];
    bmc_log_time(stamp, sizeof stamp);
    const std::string text = std::string(stamp) + " run.sh: " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: daemonwatch ROOT [NAME...] (ROOT an absolute path)\n");
    return 2;
  }
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);

  const std::string root = argv[1];
  RootHost host(root);
  daemon_watch::Watch watch(host, std::vector<std::string>(argv + 2, argv + argc),
                            root + "/var/log");
  for (;;) {
    host.sleep(std::chrono::seconds(1));
    if (g_stopping) return 0;
    if (!watch.look()) return 1;
    if (g_stopping) return 0;
  }
}
