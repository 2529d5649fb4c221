// Writing /conf/svcconf.conf (see svcconf_file.h).

#include "svcconf_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bmc/sysroot.h"

namespace svcconf {
namespace {

// Renders service sections as INI text and swaps that text in for the configuration file. Names
// and interface names pass through plain() on their way into render(), so brackets, line breaks,
// '=' and blanks are dropped rather than escaped. write_file() sends the rendered text through
// write_all() into a sibling file, closes it and only then renames it over the target.
std::string plain(const std::string &text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') out += c;
  return out;
}

bool write_all(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may accept only part of the text, so each round resumes at done.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string render(const std::vector<Section> &sections) {
  std::string text = "# Network services of the BMC, written by its service configuration.\n";
  for (const Section &s : sections) {
    text += "\n[" + plain(s.name) + "]\n";
    text += "current_state = " + std::to_string(s.enabled ? 1 : 0) + "\n";
    text += "interface_name = " + plain(s.interface_name) + "\n";
    text += "nonscecure_port = " + std::to_string(s.nonsecure_port) + "\n";
    text += "secure_port = " + std::to_string(s.secure_port) + "\n";
    text += "session_timeout = " + std::to_string(s.session_timeout) + "\n";
    text += "max_sessions = " + std::to_string(s.max_sessions) + "\n";
  }
  return text;
}

bool write_file(const std::vector<Section> &sections, std::string *error) {
  auto fail = [&](const std::string &what) {
    if (error) *error = what;
    return false;
  };
  if (!*bmc_sysroot())
    return fail("no system root (BMC_SYSROOT): not writing " + std::string(kFilePath));
  const std::string path = bmc::rooted(kFilePath);
  if (path.empty()) return fail("system root too long");
  std::error_code ec;
  // A failure here is not reported by itself: the open below then fails and gives the reason.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // The pid keeps two processes from writing the same temporary file.
  const std::string fresh = path + ".new." + std::to_string(::getpid());
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(fresh + ": " + std::strerror(errno));
  bool written = write_all(fd, render(sections));
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(fresh.c_str(), path.c_str()) != 0) {
    // Copied before std::remove can change errno.
    std::string why = std::strerror(errno);
    std::remove(fresh.c_str());
    return fail(path + ": " + why);
  }
  return true;
}

}  // namespace svcconf
