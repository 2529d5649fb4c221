// Shell commands through the system root (see bmc/command.h).
//
// Under a root the command runs as "<root>/bin/sh -c <text>" with every
// absolute path of the text rooted and PATH limited to the root's bin
// folders; a program run by bmc_run is looked up in those folders alone.
// Without a root the plain system() and popen() are used, as on the BMC
// itself.  Under a root every command is also written, as it was given,
// to the root's /var/log/commands.log: the time, the program and its pid,
// and the command, one line each (appended in one write, so the lines of
// several processes never mix).

#include "bmc/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bmc/logtime.h"
#include "bmc/sysroot.h"

extern char **environ;

namespace {

// Appends "TIME PROGRAM[PID]: TEXT" to the root's command log; a log that
// cannot be written never stops the command.
void log_command(const std::string &root, const std::string &text) {
  char stamp[BMC_LOG_TIME_LENGTH + 1];
  bmc_log_time(stamp, sizeof stamp);
  std::string line = std::string(stamp) + " " + program_invocation_short_name + "[" +
                     std::to_string(getpid()) + "]: ";
  for (char c : text) line += c == '\n' ? ' ' : c;
  line += '\n';
  int fd = open((root + "/var/log/commands.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

// Whether a shell reads every character of the text as itself.
bool plain(const std::string &text) {
  return text.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789-_./=:,+@%") == std::string::npos;
}

// Text inside single quotes: a quote of its own ends them, is written
// escaped, and opens them again.
std::string single_quoted(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out;
}

// An argument vector as a shell would read it back: words with anything
// but plain characters in single quotes.
std::string shell_words(const std::vector<std::string> &args) {
  std::string out;
  for (const std::string &a : args) {
    if (!out.empty()) out += ' ';
    out += !a.empty() && plain(a) ? a : "'" + single_quoted(a) + "'";
  }
  return out;
}

bool starts_word(char prev) { return std::strchr(" \t\n'\"=<>|;&(`", prev) != nullptr; }

// The quoting in force at a point of a command text.
enum class Quoting { kNone, kSingle, kDouble };

// The root as it is put before a path of the text: as it stands when a
// shell reads it as itself (the usual root), else quoted for the quoting in
// force there, so that a root with blanks, quotes or '|' stays one word of
// the path.
std::string root_for(const std::string &root, Quoting quoting) {
  if (plain(root)) return root;
  switch (quoting) {
    case Quoting::kNone:
      return "'" + single_quoted(root) + "'";
    case Quoting::kSingle:
      return single_quoted(root);
    case Quoting::kDouble:
      break;
  }
  std::string out;
  for (char c : root) {
    if (std::strchr("\"\\$`", c)) out += '\\';
    out += c;
  }
  return out;
}

std::string rewrite(const std::string &root, const char *text) {
  std::string out;
  Quoting quoting = Quoting::kNone;
  size_t len = std::strlen(text);
  for (size_t i = 0; i < len; ++i) {
    const char c = text[i];
    bool at_word = (i == 0) || starts_word(text[i - 1]);
    if (c == '/' && at_word &&
        !(std::strncmp(text + i, root.c_str(), root.size()) == 0 &&
          (text[i + root.size()] == '/' || text[i + root.size()] == '\0')))
      out += root_for(root, quoting);
    out += c;
    if (quoting == Quoting::kSingle) {
      if (c == '\'') quoting = Quoting::kNone;
    } else if (c == '\\' && i + 1 < len) {
      out += text[++i];  // escaped: read as itself
    } else if (c == '\'' && quoting == Quoting::kNone) {
      quoting = Quoting::kSingle;
    } else if (c == '"') {
      quoting = quoting == Quoting::kDouble ? Quoting::kNone : Quoting::kDouble;
    }
  }
  return out;
}

// The bin folders of a root, where its programs are found.
constexpr const char *kBinFolders[] = {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/local/bin"};

// The environment of a rooted command: ours, with PATH replaced.
std::vector<std::string> rooted_env(const std::string &root) {
  std::vector<std::string> env;
  for (char **e = environ; e && *e; ++e)
    if (std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
  std::string path = "PATH=";
  for (const char *bin : kBinFolders) path += (path.size() > 5 ? ":" : "") + root + bin;
  env.push_back(path);
  return env;
}

// The program a rooted argv[0] names: a path is rooted, a name is looked up
// in the root's bin folders; "" when there is none.
std::string rooted_program(const std::string &root, const char *name) {
  if (std::strchr(name, '/')) return bmc::rooted(name);
  for (const char *bin : kBinFolders) {
    std::string candidate = root + bin + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<char *> pointers(std::vector<std::string> &v) {
  std::vector<char *> p;
  for (auto &s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Spawns the command; child_fd (0 or 1) is connected to pipe_fd when given.
pid_t spawn(const char *command, int pipe_fd, int child_fd) {
  std::string root = bmc_sysroot();
  if (!root.empty()) log_command(root, command);
  std::string shell = root.empty() ? "/bin/sh" : root + "/bin/sh";
  std::string text = root.empty() ? std::string(command) : rewrite(root, command);
  std::vector<std::string> args{"sh", "-c", text};
  std::vector<std::string> env;
  if (!root.empty()) env = rooted_env(root);
  auto argv = pointers(args);
  auto envp = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fd, child_fd);
    posix_spawn_file_actions_addclose(&actions, pipe_fd);
  }
  pid_t pid = -1;
  int err = posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv.data(),
                        root.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1)
    if (errno != EINTR) return -1;
  return status;
}

std::mutex g_mutex;
std::map<FILE *, pid_t> g_children;

}  // namespace

int bmc_rewrite_command(const char *command, char *out, size_t n) {
  if (!command) return -1;
  std::string root = bmc_sysroot();
  std::string text = root.empty() ? std::string(command) : rewrite(root, command);
  if (out && n) {
    size_t k = text.size() < n - 1 ? text.size() : n - 1;
    std::memcpy(out, text.data(), k);
    out[k] = '\0';
  }
  return static_cast<int>(text.size());
}

int bmc_system(const char *command) {
  if (!command) return -1;
  std::string root = bmc_sysroot();
  if (root.empty()) return std::system(command);
  if (access((root + "/bin/sh").c_str(), X_OK) != 0) return 127 << 8;
  pid_t pid = spawn(command, -1, -1);
  return pid < 0 ? -1 : wait_for(pid);
}

pid_t bmc_spawn(const char *const argv[]) {
  if (!argv || !argv[0] || !argv[0][0]) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> args;
  for (const char *const *a = argv; *a; ++a) args.emplace_back(*a);
  auto arg_pointers = pointers(args);
  std::string root = bmc_sysroot();
  pid_t pid = -1;
  int err = 0;
  if (root.empty()) {
    err = posix_spawnp(&pid, argv[0], nullptr, nullptr, arg_pointers.data(), environ);
  } else {
    log_command(root, shell_words(args));
    std::string program = rooted_program(root, argv[0]);
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
      errno = ENOENT;
      return -1;
    }
    std::vector<std::string> env = rooted_env(root);
    auto env_pointers = pointers(env);
    err = posix_spawn(&pid, program.c_str(), nullptr, nullptr, arg_pointers.data(),
                      env_pointers.data());
  }
  if (err != 0) {
    errno = err;
    return -1;
  }
  return pid;
}

int bmc_run(const char *const argv[]) {
  pid_t pid = bmc_spawn(argv);
  if (pid >= 0) return wait_for(pid);
  // Under a root, a program that is not staged answers as the shell does.
  return errno == ENOENT && bmc_sysroot()[0] != '\0' ? 127 << 8 : -1;
}

FILE *bmc_popen(const char *command, const char *mode) {
  if (!command || !mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
  std::string root = bmc_sysroot();
  if (root.empty()) return popen(command, mode);
  bool reading = mode[0] == 'r';
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  int ours = reading ? fds[0] : fds[1];
  int theirs = reading ? fds[1] : fds[0];
  pid_t pid = spawn(command, theirs, reading ? 1 : 0);
  close(theirs);
  if (pid < 0) {
    close(ours);
    return nullptr;
  }
  FILE *stream = fdopen(ours, reading ? "r" : "w");
  if (!stream) {
    close(ours);
    wait_for(pid);
    return nullptr;
  }
  std::lock_guard lock(g_mutex);
  g_children[stream] = pid;
  return stream;
}

int bmc_pclose(FILE *stream) {
  if (!stream) return -1;
  pid_t pid = -1;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_children.find(stream);
    if (it != g_children.end()) {
      pid = it->second;
      g_children.erase(it);
    }
  }
  if (pid < 0) return pclose(stream);
  fclose(stream);
  return wait_for(pid);
}
