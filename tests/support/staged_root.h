// A system root staged as the run command stages one: tools/stage-sysroot.sh
// lays out the built libraries, the stand-ins, the registration and class
// declarations under /etc/cimom, and seeds the store and the simulated BMC
// from the default fixture.  It lives in a fresh temporary folder that is
// BMC_SYSROOT while it exists (see TestRoot), and is removed afterwards.
#ifndef TESTS_SUPPORT_STAGED_ROOT_H
#define TESTS_SUPPORT_STAGED_ROOT_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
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

class StagedRoot : public TestRoot {
 public:
  // Throws std::runtime_error with the staging's output when it fails.
  StagedRoot() {
    std::string output;
    const std::string script = (source_dir() / "tools/stage-sysroot.sh").string();
    if (run_program({"/bin/sh", script, build_dir().string(), path().string()}, &output) != 0)
      throw std::runtime_error("staging failed:\n" + output);
  }
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_STAGED_ROOT_H
