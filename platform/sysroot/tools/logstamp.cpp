// logstamp LOGFILE PROGRAM [ARG...]: runs PROGRAM (in place of logstamp
// itself: same process, same pid, so a pid file or a wait sees the program)
// with its standard output and error going, a time stamp (bmc/logtime.h)
// before each line, to the end of LOGFILE.
//
// The stamping is done by a helper process of its own, which reads what
// the program (and anything it starts that keeps its output) writes, and
// ends once the last of them has closed it.  The helper leaves the
// terminal's process group, ignores the terminal's signals and keeps none of
// the caller's descriptors, so a Ctrl-C that stops the program still lets
// its last lines reach the log.  Exit
// status: the program's; 2 for a wrong command line, 127 when the program
// cannot be run (said in LOGFILE).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bmc/logtime.h"

namespace {

// A line longer than this is written in pieces, each with its stamp.
constexpr std::size_t kLongestLine = 16384;

void write_all(int fd, const std::string &text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string stamped(const std::string &line) {
  char stamp[BMC_LOG_TIME_LENGTH + 1];
  bmc_log_time(stamp, sizeof stamp);
  return std::string(stamp) + " " + line + "\n";
}

// Copies the pipe to the log, line by line, until no writer is left.
[[noreturn]] void stamp_lines(int in, int log) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      write_all(log, stamped(pending.substr(start, end - start)));
    pending.erase(0, start);
    for (; pending.size() >= kLongestLine; pending.erase(0, kLongestLine))
      write_all(log, stamped(pending.substr(0, kLongestLine)));
  }
  if (!pending.empty()) write_all(log, stamped(pending));
  _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: logstamp LOGFILE PROGRAM [ARG...]\n");
    return 2;
  }
  int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log < 0) {
    std::fprintf(stderr, "logstamp: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "logstamp: no pipe: %s\n", std::strerror(errno));
    return 2;
  }
  // The helper is a grandchild, left to the init process, so that it never
  // shows up among the program's own children.
  pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "logstamp: cannot fork: %s\n", std::strerror(errno));
    return 2;
  }
  if (child == 0) {
    if (fork() != 0) _exit(0);
    setsid();
    for (int s : {SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_IGN);
    close(fds[1]);
    // Nothing of the caller's stays open here: whoever reads the caller's
    // output sees its end when the program ends, not when the helper does.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; null >= 0 && fd <= 2; ++fd) dup2(null, fd);
    stamp_lines(fds[0], log);
  }
  waitpid(child, nullptr, 0);
  close(fds[0]);
  close(log);
  if (dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0) return 2;
  close(fds[1]);
  execvp(argv[2], argv + 2);
  std::fprintf(stderr, "logstamp: cannot run %s: %s\n", argv[2], std::strerror(errno));
  return 127;
}
