// The process tools of a staged system root, one program under two names,
// copied into the root by the staging:
//
//   ROOT/bin/ps [OPTION...]          lists the root's daemons in the columns
//                                    of "ps ax", whatever options are given
//   ROOT/usr/libexec/root-daemons pid NAME
//                                    prints the pid of the root's daemon NAME
//   ROOT/usr/libexec/root-daemons is PID NAME
//                                    whether PID is the root's daemon NAME
//   ROOT/usr/libexec/root-daemons alive PID
//                                    whether PID runs (a zombie has ended)
//   ROOT/usr/libexec/root-daemons names
//                                    prints the names of the root's daemons
//                                    that run, one a line (for stopping them
//                                    all: the pid files are the one record
//                                    of which daemons a root has)
//
// (the queries exit 0 for yes, 1 for no, 2 for a wrong command line).  The
// root is where the program itself lies, so a copy answers for its own root
// whatever the environment says.  Which processes are the root's daemons is
// root_daemon.h's rule; the root's shell tools (killall, start-daemon) ask
// it through this program.  One program start, where the shell ps it
// replaces started about thirty.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "root_daemon.h"

namespace fs = std::filesystem;

namespace {

// Where the program lies, and the root above it: ROOT/bin/ps or
// ROOT/usr/libexec/root-daemons.
struct Self {
  std::string name;
  fs::path root;
};

std::optional<Self> locate() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path dir = exe.parent_path();
  if (dir.filename() == "bin") return Self{exe.filename(), dir.parent_path()};
  if (dir.filename() == "libexec" && dir.parent_path().filename() == "usr")
    return Self{exe.filename(), dir.parent_path().parent_path()};
  return std::nullopt;
}

int list(const fs::path &root) {
  std::printf("    PID TTY      STAT   TIME COMMAND\n");
  for (const std::string &name : root_daemon::daemon_names(root)) {
    const std::string pid = root_daemon::daemon_pid(root, name);
    if (!pid.empty())
      std::printf("%7s ?        S      0:00 /usr/local/bin/%s\n", pid.c_str(), name.c_str());
  }
  return 0;
}

int query(const fs::path &root, const std::vector<std::string_view> &args) {
  if (args.size() == 2 && args[0] == "pid") {
    std::string pid = root_daemon::daemon_pid(root, args[1]);
    if (pid.empty()) return 1;
    std::printf("%s\n", pid.c_str());
    return 0;
  }
  if (args.size() == 3 && args[0] == "is")
    return root_daemon::is_daemon(root, args[1], args[2]) ? 0 : 1;
  if (args.size() == 2 && args[0] == "alive") return root_daemon::alive(args[1]) ? 0 : 1;
  if (args.size() == 1 && args[0] == "names") {
    for (const std::string &name : root_daemon::daemon_names(root))
      std::printf("%s\n", name.c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: root-daemons pid NAME | is PID NAME | alive PID | names\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::optional<Self> self = locate();
  if (!self) {
    std::fprintf(stderr, "%s: not staged in a system root (ROOT/bin or ROOT/usr/libexec)\n",
                 argv[0]);
    return 2;
  }
  if (self->name == "ps") return list(self->root);
  return query(self->root, std::vector<std::string_view>(argv + 1, argv + argc));
}
