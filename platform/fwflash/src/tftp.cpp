// The image download (see fwupdate.h): the system's TFTP client fetches the
// file into a temporary file under the root, which is then copied into the
// caller's descriptor, so that a failed transfer writes nothing there.  The
// client runs without a shell, with the host after "--", so no text of the
// request can become an option or a command.  It is watched while it runs
// and killed once the file outgrows the flash area or the download outlasts
// its time limit (see fwupdate.h), so that no server can fill the root's
// /tmp or hold an update for ever.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmc/command.h"
#include "bmc/sysroot.h"
#include "fwflash.h"
#include "fwupdate.h"

namespace {

constexpr double kAnswerSeconds = 5.0;
// How often a running download is looked at.
constexpr int kWatchMilliseconds = 20;

// The client's wait for each answer: kAnswerSeconds scaled as bmc_sleep
// scales every wait, and at least a second (its unit).
int answer_seconds() {
  double scale = 1.0;
  if (const char *env = std::getenv("BMC_SLEEP_SCALE"); env && *env) {
    char *end = nullptr;
    double f = std::strtod(env, &end);
    if (end && *end == '\0' && f >= 0.0) scale = f;
  }
  return std::max(1, static_cast<int>(std::lround(kAnswerSeconds * scale)));
}

// A host name or a dotted IPv4 address; nothing the client could take for
// an option.
bool valid_server(const char *server) {
  if (!server || !*server || *server == '-') return false;
  for (const char *c = server; *c; ++c)
    if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-')) return false;
  return true;
}

bool valid_file(const char *file) {
  if (!file || !*file) return false;
  for (const char *c = file; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
  return true;
}

// The port a request for port goes to: BMC_TFTP_PORT stands in for the
// TFTP port when set (see fwupdate.h).
int mapped_port(int port) {
  const char *env = std::getenv("BMC_TFTP_PORT");
  if (port != FWUPDATE_TFTP_PORT || !env || !*env) return port;
  char *end = nullptr;
  long value = std::strtol(env, &end, 10);
  return end && *end == '\0' && value >= 1 && value <= 65535 ? static_cast<int>(value) : port;
}

// The time limit in force: BMC_TFTP_TIME_LIMIT seconds when set to a
// positive number, else the default.
std::chrono::seconds time_limit() {
  if (const char *env = std::getenv("BMC_TFTP_TIME_LIMIT"); env && *env) {
    char *end = nullptr;
    long value = std::strtol(env, &end, 10);
    if (end && *end == '\0' && value > 0) return std::chrono::seconds(value);
  }
  return std::chrono::seconds(FWUPDATE_TFTP_TIME_LIMIT);
}

// The largest file a download may bring: an OEM header and an image that
// fills the flash area.
off_t size_limit() { return static_cast<off_t>(FWFLASH_AREA_SIZE) + GetOEMFWImageHeaderSize(); }

// The client's exit status once it ended by itself with a file that fits;
// -1 when the file outgrew size_limit (the client stopped, if it still
// ran), time_limit passed (the client stopped), or the client cannot be
// waited for.
int watch(pid_t client, int file, const char *remote_file) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit();
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(client, &status, WNOHANG);
    if (reaped < 0 && errno == EINTR) continue;
    struct stat st {};
    const bool too_large = fstat(file, &st) == 0 && st.st_size > size_limit();
    const bool too_long = std::chrono::steady_clock::now() >= deadline;
    if (reaped == client && !too_large) return status;
    if (reaped < 0) return -1;
    if (too_large || too_long) {
      if (reaped != client) {
        kill(client, SIGKILL);
        while (waitpid(client, nullptr, 0) == -1 && errno == EINTR) {
        }
      }
      std::fprintf(stderr, "tftp: the download of %s was stopped: %s\n", remote_file,
                   too_large ? "larger than the flash area" : "past its time limit");
      return -1;
    }
    poll(nullptr, 0, kWatchMilliseconds);
  }
}

bool copy_all(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

int download(const char *server, const char *remote_file, int fd, int port, int block_size) {
  std::string temporary = bmc::rooted("/tmp/tftp-download.XXXXXX");
  int tmp = mkostemp(temporary.data(), O_CLOEXEC);
  if (tmp < 0) return -1;
  const std::string port_text = std::to_string(mapped_port(port));
  const std::string wait_text = std::to_string(answer_seconds());
  const std::string block_option = "blksize " + std::to_string(block_size);
  std::vector<const char *> argv = {"atftp",          "--get",          "--remote-file",
                                    remote_file,      "--local-file",   temporary.c_str(),
                                    "--tftp-timeout", wait_text.c_str()};
  if (block_size != FWUPDATE_TFTP_BLOCK_SIZE) {
    argv.push_back("--option");
    argv.push_back(block_option.c_str());
  }
  for (const char *a : {"--", server, port_text.c_str()}) argv.push_back(a);
  argv.push_back(nullptr);
  const pid_t client = bmc_spawn(argv.data());
  const int status = client < 0 ? -1 : watch(client, tmp, remote_file);
  bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && copy_all(tmp, fd);
  close(tmp);
  unlink(temporary.c_str());
  return ok ? 0 : -1;
}

}  // namespace

int tftp(int direction, const char *server, const char *remote_file, int fd, int port,
         int block_size, int reserved1, int reserved2) {
  if (direction != FWUPDATE_TFTP_GET || !valid_server(server) || !valid_file(remote_file) ||
      fd < 0 || port < 1 || port > 65535 || block_size < 8 || block_size > 65464 ||
      reserved1 != 0 || reserved2 != 0)
    return -1;
  try {
    return download(server, remote_file, fd, port, block_size);
  } catch (...) {
    return -1;
  }
}
