// Which processes are a staged system root's daemons, the one rule shared
// by the root's process tool (root-daemons, also the root's ps) and the
// stack's daemon watch (daemonwatch).
//
// A daemon of the root is named by its pid file, ROOT/var/run/NAME.pid, and
// counts only while that pid is a live process (not a zombie) whose name is
// NAME and which runs with BMC_SYSROOT set to this root: a stale pid file
// never reaches a process that took the number over, nor a daemon of another
// root, and no process of the machine is ever counted.
#ifndef SYSROOT_TOOLS_ROOT_DAEMON_H
#define SYSROOT_TOOLS_ROOT_DAEMON_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace root_daemon {

// Whether `text` is a pid as the tools write it (digits only).
bool is_number(std::string_view text);

// Whether the process has not ended (a zombie has).
bool alive(std::string_view pid);

// Whether pid is the root's live daemon NAME.
bool is_daemon(const std::filesystem::path &root, std::string_view pid, std::string_view name);

// The pid the root's pid file of NAME holds (its first line), "" when there
// is none; whether it is still the daemon is is_daemon's question.
std::string recorded_pid(const std::filesystem::path &root, std::string_view name);

// The pid of the root's live daemon NAME, "" when there is none.
std::string daemon_pid(const std::filesystem::path &root, std::string_view name);

// The names of the root's live daemons, sorted.
std::vector<std::string> daemon_names(const std::filesystem::path &root);

}  // namespace root_daemon

#endif  // SYSROOT_TOOLS_ROOT_DAEMON_H
