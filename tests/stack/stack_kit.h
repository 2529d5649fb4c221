// Helpers of the tests that meet the stack as a user does: run.sh on a root
// and ports of its own, with the build the tests were made from (--build),
// stopped with Ctrl-C's signal; the staging script; free loopback ports.
#ifndef TESTS_STACK_STACK_KIT_H
#define TESTS_STACK_STACK_KIT_H

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback.h"
#include "testkit.h"

namespace stack_test {

namespace fs = std::filesystem;
using testing_support::TestRoot;

inline std::string slurp(const fs::path &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback port that nothing holds right now (SOCK_STREAM or SOCK_DGRAM).
inline std::uint16_t free_port(int type = SOCK_STREAM) {
  return testing_support::free_loopback_port(type);
}

// An empty folder of its own, removed with everything in it at the end.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/bmc-stack-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  const fs::path &path() const { return path_; }

 private:
  fs::path path_;
};

// tools/stage-sysroot.sh with the given arguments before BUILD and ROOT.
inline cimom_test::Run stage(const fs::path &root, const std::vector<std::string> &options = {},
                             const fs::path &build = TestRoot::build_dir()) {
  std::vector<std::string> argv = {"/bin/sh",
                                   (TestRoot::source_dir() / "tools/stage-sysroot.sh").string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(build.string());
  argv.push_back(root.string());
  return cimom_test::run(argv, std::chrono::seconds(120));
}

// ./run.sh --build BUILD --root ROOT --port P --snmp-port Q [extra...], on
// free ports unless given.
class RunSh {
 public:
  explicit RunSh(const fs::path &root, const std::vector<std::string> &extra = {},
                 std::uint16_t snmp_port = 0, std::uint16_t port = 0)
      : root_(root),
        port_(port ? port : free_port()),
        snmp_port_(snmp_port ? snmp_port : free_port(SOCK_DGRAM)) {
    std::vector<std::string> argv = {"/bin/sh",     (TestRoot::source_dir() / "run.sh").string(),
                                     "--build",     TestRoot::build_dir().string(),
                                     "--root",      root.string(),
                                     "--port",      std::to_string(port_),
                                     "--snmp-port", std::to_string(snmp_port_)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_ = std::make_unique<cimom_test::Process>(argv);
  }
  // Ctrl-C's signal, and, for a stack that served, the root's daemons made
  // sure of when it did not stop them (a failed test leaves nothing running).
  ~RunSh() {
    stop();
    const fs::path daemons = root_ / "usr/libexec/root-daemons";
    if (!served_ || !fs::exists(daemons)) return;
    std::istringstream names(cimom_test::run({daemons.string(), "names"}).output);
    for (std::string name; std::getline(names, name);)
      cimom_test::run({(root_ / "bin/killall").string(), name});
  }
  RunSh(const RunSh &) = delete;
  RunSh &operator=(const RunSh &) = delete;

  // Whether it serves (its banner's last line) within the time.
  bool serving(std::chrono::seconds limit = std::chrono::seconds(180)) {
    served_ = served_ || !process_->wait_for_line("Serving until Ctrl-C.", limit).empty();
    return served_;
  }
  // Stops it as Ctrl-C does; its exit status.
  int stop() { return process_->stop(SIGINT, std::chrono::seconds(90)); }

  cimom_test::Process &process() { return *process_; }
  std::uint16_t port() const { return port_; }
  std::uint16_t snmp_port() const { return snmp_port_; }
  // http://USER:PASSWORD@127.0.0.1:PORT/root/cimv2:OBJECT
  std::string url(const std::string &object, const std::string &user = cimom_test::kUser,
                  const std::string &password = cimom_test::kPassword) const {
    return "http://" + user + ":" + password + "@127.0.0.1:" + std::to_string(port_) +
           "/root/cimv2:" + object;
  }

 private:
  fs::path root_;
  std::uint16_t port_;
  std::uint16_t snmp_port_;
  std::unique_ptr<cimom_test::Process> process_;
  bool served_ = false;
};

inline cimom_test::Run wbemcli(std::vector<std::string> args) {
  args.insert(args.begin(), cimom_test::wbemcli());
  return cimom_test::run(args);
}

}  // namespace stack_test

#endif  // TESTS_STACK_STACK_KIT_H
