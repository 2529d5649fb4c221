// A system root staged as the run command stages one: tools/stage-sysroot.sh
// lays out the built libraries, the stand-ins, the registration and class
// declarations under /etc/cimom, and seeds the store and the simulated BMC
// from the default fixture.  It lives in a fresh temporary folder that is
// BMC_SYSROOT while it exists (see TestRoot), and is removed afterwards.
//
// Staging takes seconds, the seeding most, so ctest stages one pristine
// root per run in the build tree (stage-pristine.sh, the staged_root
// fixture) and each StagedRoot is a copy of it.  Where that root is missing, or
// older than what it is staged from (a test program run by hand, maybe
// after a rebuild or an edit), a StagedRoot is staged on its own.
#ifndef TESTS_SUPPORT_STAGED_ROOT_H
#define TESTS_SUPPORT_STAGED_ROOT_H

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "test_root.h"

namespace testing_support {

// Runs a program to its end with its standard output and error collected
// in *output; its exit status, or -1 when it did not exit normally.
inline int run_program(const std::vector<std::string> &argv, std::string *output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    output->append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The build's pristine staged root, made by tests/support/stage-pristine.sh.
// No file of a staged root names the root's path, so a copy works where it
// lands.
class PristineRoot {
 public:
  explicit PristineRoot(std::filesystem::path root = TestRoot::build_dir() / "staged-root")
      : root_(std::move(root)) {}

  // Copies the pristine root into `to`; false, with `to` emptied, when
  // there is no whole pristine root newer than its sources.
  bool copy_to(const std::filesystem::path &to) const {
    bool copied = false;
    const int lock = open((root_.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0 && flock(lock, LOCK_SH) == 0 && fresh()) {
      std::string output;
      copied = run_program({"/bin/cp", "-a", (root_ / ".").string(), to.string()}, &output) == 0;
    }
    if (lock >= 0) close(lock);
    if (!copied) empty(to);
    return copied;
  }

 private:
  // Whether the root is whole (its marker is there) and staged after every
  // file it is made from changed: the built programs and libraries, and the
  // sources stage-sysroot.sh reads.
  bool fresh() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_time_type staged = fs::last_write_time(root_.string() + ".done", ec);
    if (ec) return false;
    const fs::path build = TestRoot::build_dir(), source = TestRoot::source_dir();
    try {
      for (const fs::path &dir : {build / "bin", build / "lib"})
        for (const fs::directory_entry &e : fs::directory_iterator(dir))
          if (e.last_write_time(ec) > staged) return false;
      for (const char *dir : {"tools", "fixtures", "classworks", "platform/cimom"})
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(source / dir))
          if (e.last_write_time(ec) > staged) return false;
    } catch (const fs::filesystem_error &) {
      return false;
    }
    return fs::last_write_time(build / "CMakeCache.txt", ec) <= staged && !ec;
  }

  static void empty(const std::filesystem::path &dir) {
    std::error_code ec;
    for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(dir, ec))
      std::filesystem::remove_all(e.path(), ec);
  }

  std::filesystem::path root_;
};

class StagedRoot : public TestRoot {
 public:
  // Throws std::runtime_error with the staging's output when it fails.
  StagedRoot() {
    if (PristineRoot().copy_to(path())) return;
    std::string output;
    const std::string script = (source_dir() / "tools/stage-sysroot.sh").string();
    if (run_program({"/bin/sh", script, build_dir().string(), path().string()}, &output) != 0)
      throw std::runtime_error("staging failed:\n" + output);
  }
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_STAGED_ROOT_H
