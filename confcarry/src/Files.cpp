// The file operations of confcarry and the tree copies.  Every copy goes
// through copyFile (one file, its mode kept, no shell), so no file name
// found in a tree or read from the preservation list ever reaches a shell;
// the shell commands the program runs are fixed texts.

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ConfCarry.h"
#include "bmc/command.h"
#include "bmc/sysroot.h"
#include "debuglog.h"

namespace confcarry {
namespace {

constexpr const char *kSource = "ConfKeep";

void log_line(int level, Where where, const char *format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (level == 135)
    IDBG_LINUXAPP_Runtime_DbgOut(level, "[%s:%u]%s", kSource, where.line, text);
  else
    IDBG_LINUXAPP_DbgOut(level, "[%s:%u]%s", kSource, where.line, text);
}

std::string rooted(const std::string &path) { return bmc::rooted(path); }

// The walk of both tree copies: `sub` is the path below the walk's root.
template <class Found>
void walk(const std::string &root, const std::string &sub, const std::string &name, Found found) {
  std::string directory = root + sub;
  DIR *dir = opendir(rooted(directory).c_str());
  if (!dir) {
    // A tree that is not there has nothing to copy.
    if (errno != ENOENT || !sub.empty()) {
      log_error({}, "Fail to open the directory %s\n", directory.c_str());
    }
    return;
  }
  while (dirent *entry = readdir(dir)) {
    std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    std::string path = directory + "/" + entry_name;
    struct stat st;
    if (lstat(rooted(path).c_str(), &st) != 0) {
      log_error({}, "Fail to find file system status %s\n", path.c_str());
      break;
    }
    if (S_ISDIR(st.st_mode))
      walk(root, sub + "/" + entry_name, name, found);
    else if (entry_name == name)
      found(path, sub);
  }
  closedir(dir);
}

std::string last_component(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// Nothing, not even a dangling link, is at the path.
bool absent(const std::string &path) {
  struct stat st;
  return lstat(rooted(path).c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

void log_error(Where where, const char *format, ...) {
  va_list args;
  va_start(args, format);
  log_line(130, where, format, args);
  va_end(args);
}

void log_runtime(Where where, const char *format, ...) {
  va_list args;
  va_start(args, format);
  log_line(135, where, format, args);
  va_end(args);
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(rooted(path).c_str(), &st) == 0;
}

bool is_nonempty_directory(const std::string &path) {
  struct stat st;
  return stat(rooted(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_size != 0;
}

bool any_match(const std::string &pattern) {
  glob_t found{};
  bool any = glob(rooted(pattern).c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

void copy(const std::string &from, const std::string &to) {
  if (absent(from)) return;
  if (copyFile(from.c_str(), to.c_str()) != 0) {
    log_error({}, "Fail to copy %s to %s\n", from.c_str(), to.c_str());
  }
}

void copy_into(const std::string &from, const std::string &to) {
  if (absent(from)) return;
  const std::string folder = to.substr(0, to.rfind('/'));
  std::error_code error;
  std::filesystem::create_directories(rooted(folder), error);
  if (error) {
    log_error({}, "Fail to make the folder %s\n", folder.c_str());
    return;
  }
  copy(from, to);
}

void remove(const std::string &path) {
  if (unlink(rooted(path).c_str()) != 0 && errno != ENOENT) {
    log_error({}, "Fail to remove %s: %s\n", path.c_str(), std::strerror(errno));
  }
}

bool shell(const std::string &command) {
  int status = bmc_system(command.c_str());
  if (status != 0) {
    log_error({}, "Command failed (status %d): %s\n", status, command.c_str());
    return false;
  }
  return true;
}

bool name_in_tree(const PreserveEntry &entry) {
  size_t length = strnlen(entry.FileName, sizeof entry.FileName);
  std::string name(entry.FileName, length);
  bool inside = length < sizeof entry.FileName && !name.empty() && name.front() != '/';
  for (std::size_t at = 0; inside && at <= name.size();) {
    std::size_t end = std::min(name.find('/', at), name.size());
    const std::string step = name.substr(at, end - at);
    const bool last = end == name.size();
    inside = step != ".." && !(last && (step.empty() || step == "."));
    at = end + 1;
  }
  if (!inside) {
    log_error({}, "Refused file name in the preservation list: \"%.64s\"\n", name.c_str());
  }
  return inside;
}

void RestoreTreeFiles(const std::string &directory, const std::string &name) {
  CarryTreeFiles(directory, "/conf", name);
}

// The file goes to the same folder below the destination, which is made
// when the destination lacks it.
void CarryTreeFiles(const std::string &directory, const std::string &destination_root,
                    const std::string &name) {
  const std::string bmc = last_component(directory);
  walk(directory, "", name, [&](const std::string &path, const std::string &sub) {
    copy_into(path, destination_root + "/" + bmc + sub + "/" + name);
  });
}

}  // namespace confcarry
