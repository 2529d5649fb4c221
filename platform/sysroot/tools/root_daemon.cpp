// Which processes are a staged system root's daemons (see root_daemon.h).

#include "root_daemon.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace root_daemon {

namespace {

// A file that cannot be opened reads as an empty string, so a process that ends between two checks
// simply fails the next one.
std::string slurp(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool is_number(std::string_view text) {
  // Requiring one to nine digits also keeps slashes, dots and names such as "self" out of the
  // /proc path built from the text.
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The state, after the parenthesised name (which may itself hold blanks and
// parentheses), is not Z.
bool alive(std::string_view pid) {
  if (!is_number(pid)) return false;
  std::string stat = slurp(fs::path("/proc") / pid / "stat");
  // Only numbers follow the state, so the last ") " closes the name: in "42 (a) b) S 1" it is at 8
  // and the state at 10, while the first would give "b".
  std::size_t close = stat.rfind(") ");
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool is_daemon(const fs::path &root, std::string_view pid, std::string_view name) {
  if (!alive(pid)) return false;
  const fs::path proc = fs::path("/proc") / pid;
  // The kernel keeps 15 characters of a name.
  std::string comm = slurp(proc / "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (comm != name.substr(0, 15)) return false;
  // Compared as text over the whole entry: root "/srv/a" does not match "/srv/ab", and another
  // spelling of the same folder does not match either.
  const std::string wanted = "BMC_SYSROOT=" + root.string();
  std::string environ = slurp(proc / "environ");
  for (std::size_t at = 0; at < environ.size();) {
    // Entries are separated by NUL bytes; a last one without its NUL runs to the end of the text.
    std::size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    if (std::string_view(environ).substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

std::string recorded_pid(const fs::path &root, std::string_view name) {
  std::string text = slurp(root / "var/run" / (std::string(name) + ".pid"));
  return text.substr(0, text.find('\n'));
}

std::string daemon_pid(const fs::path &root, std::string_view name) {
  std::string pid = recorded_pid(root, name);
  // An empty pid, from a missing pid file, is refused by is_number inside alive.
  return is_daemon(root, pid, name) ? pid : "";
}

std::vector<std::string> daemon_names(const fs::path &root) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec given, a missing var/run yields an empty list instead of an exception.
  for (const fs::directory_entry &e : fs::directory_iterator(root / "var/run", ec))
    if (e.path().extension() == ".pid" && e.is_regular_file(ec) &&
        !daemon_pid(root, e.path().stem().string()).empty())
      names.push_back(e.path().stem());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace root_daemon
