// pipeholder PIPE...: keeps each named pipe of the system root (a BMC path
// such as /tmp/Alert_fifo, rooted under BMC_SYSROOT) open for as long as it
// runs, so that a daemon reading the pipe can die and be restarted without
// losing what is written meanwhile.
//
// Writers of these pipes open them without blocking, and such an open fails
// while no process has the pipe open for reading: a daemon's restart would
// turn every record written in between into an error.  Held open here for
// reading and writing, the pipe keeps a reader; the records wait in it (up
// to the pipe's capacity) and the restarted daemon, which opens the same
// pipe, reads them in the order they were written.  The holder itself never
// reads.
//
// A pipe is held only once its own reader has had it open (a writer's open
// succeeds before the holder opens it), so a pipe whose reader never comes
// (a feature switched off) still refuses its writers as before.  A pipe that
// is removed or replaced under its name is let go, and the one that takes
// its place is held once its reader has come.  The pipes are opened with the
// checks of bmc/fifo.h: a file or link planted in a pipe's place is never
// opened.
//
// It runs until it is signalled, and says what it holds and lets go on its
// standard output (one line each).  Exit status 2 for a wrong command line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>

#include "bmc/fifo.h"
#include "bmc/sysroot.h"

namespace {

// How often the pipes are looked at: a reader that has just come is held
// within this time.
constexpr std::chrono::milliseconds kLook{200};

class HeldPipe {
 public:
  explicit HeldPipe(std::string path) : path_(std::move(path)) {}
  ~HeldPipe() { let_go(); }
  HeldPipe(const HeldPipe &) = delete;
  HeldPipe &operator=(const HeldPipe &) = delete;

  void look() {
    if (fd_ >= 0 && !still_there()) {
      let_go();
      std::printf(
          "%s was removed or replaced: the pipe that takes its place is held once its "
          "reader has it\n",
          path_.c_str());
    }
    if (fd_ < 0) take();
  }

 private:
  // Whether the name still leads to the pipe held.
  bool still_there() const {
    struct stat now {};
    const std::string rooted = bmc::rooted(path_);
    return lstat(rooted.c_str(), &now) == 0 && now.st_dev == dev_ && now.st_ino == ino_;
  }

  // Holds the pipe once a reader has it open: a writer's open succeeds.
  void take() {
    const int probe = bmc_fifo_open(path_.c_str(), O_WRONLY);
    if (probe < 0) {
      // No pipe yet, or no reader yet: looked at again later.  Anything
      // else (a planted file, a stranger's pipe) is said once.
      if (errno != ENOENT && errno != ENXIO && errno != refused_) {
        refused_ = errno;
        std::printf("%s is not held: %s\n", path_.c_str(), std::strerror(errno));
      }
      return;
    }
    fd_ = bmc_fifo_open(path_.c_str(), O_RDWR);
    close(probe);
    struct stat held {};
    if (fd_ < 0 || fstat(fd_, &held) != 0) {
      let_go();
      return;
    }
    dev_ = held.st_dev;
    ino_ = held.st_ino;
    refused_ = 0;
    std::printf("holding %s: what is written while its reader restarts waits in it\n",
                path_.c_str());
  }

  void let_go() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int refused_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pipeholder PIPE...\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::deque<HeldPipe> pipes;
  for (int i = 1; i < argc; ++i) pipes.emplace_back(argv[i]);
  for (;;) {
    for (HeldPipe &pipe : pipes) pipe.look();
    std::this_thread::sleep_for(kLook);
  }
}
