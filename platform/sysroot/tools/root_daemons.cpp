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
//
// (the queries exit 0 for yes, 1 for no, 2 for a wrong command line).  The
// root is where the program itself lies, so a copy answers for its own root
// whatever the environment says.
//
// A daemon of the root is named by its pid file, ROOT/var/run/NAME.pid, and
// counts only while that pid is a live process (not a zombie) whose name is
// NAME and which runs with BMC_SYSROOT set to this root: a stale pid file
// never reaches a process that took the number over, nor a daemon of another
// root, and no process of the machine is ever shown.  The shell tools of the
// root (killall, start-daemon) ask the same questions through this program,
// so the rule lives here alone.  One program start, where the shell ps it
// replaces started about thirty.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

std::string slurp(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_number(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the process has not ended: its state, after the parenthesised
// name (which may itself hold blanks and parentheses), is not Z.
bool alive(std::string_view pid) {
  std::string stat = slurp(fs::path("/proc") / pid / "stat");
  std::size_t close = stat.rfind(") ");
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool is_daemon(const fs::path &root, std::string_view pid, std::string_view name) {
  if (!is_number(pid) || !alive(pid)) return false;
  const fs::path proc = fs::path("/proc") / pid;
  // The kernel keeps 15 characters of a name.
  std::string comm = slurp(proc / "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (comm != name.substr(0, 15)) return false;
  const std::string wanted = "BMC_SYSROOT=" + root.string();
  std::string environ = slurp(proc / "environ");
  for (std::size_t at = 0; at < environ.size();) {
    std::size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    if (std::string_view(environ).substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

// The pid of the root's live daemon NAME, "" when there is none.
std::string daemon_pid(const fs::path &root, std::string_view name) {
  std::string text = slurp(root / "var/run" / (std::string(name) + ".pid"));
  std::string pid = text.substr(0, text.find('\n'));
  return is_daemon(root, pid, name) ? pid : "";
}

int list(const fs::path &root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry &e : fs::directory_iterator(root / "var/run", ec))
    if (e.path().extension() == ".pid" && e.is_regular_file(ec))
      names.push_back(e.path().stem());
  std::sort(names.begin(), names.end());
  std::printf("    PID TTY      STAT   TIME COMMAND\n");
  for (const std::string &name : names) {
    std::string pid = daemon_pid(root, name);
    if (!pid.empty()) std::printf("%7s ?        S      0:00 /usr/local/bin/%s\n", pid.c_str(), name.c_str());
  }
  return 0;
}

int query(const fs::path &root, const std::vector<std::string_view> &args) {
  if (args.size() == 2 && args[0] == "pid") {
    std::string pid = daemon_pid(root, args[1]);
    if (pid.empty()) return 1;
    std::printf("%s\n", pid.c_str());
    return 0;
  }
  if (args.size() == 3 && args[0] == "is") return is_daemon(root, args[1], args[2]) ? 0 : 1;
  if (args.size() == 2 && args[0] == "alive") return is_number(args[1]) && alive(args[1]) ? 0 : 1;
  std::fprintf(stderr, "usage: root-daemons pid NAME | is PID NAME | alive PID\n");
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
