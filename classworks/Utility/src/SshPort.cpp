// The SSH port: read from the "Port" lines of /etc/ssh/sshd_config, with the
// port-line parser the command-line side shares.
//
// The parser reads the value at a fixed place, one character past the
// keyword's length from the start of the line, not where the keyword
// stands: "Port 22" and "#Port 22" give 22, while "# Port 22" and
// "GatewayPorts no" put a letter there and are refused.  Lines are read and
// parsed whole, whatever their length, so the tail of a long line is never
// taken for a line of its own.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "TelnetSsh.h"
#include "bmc/sysroot.h"

namespace {

// Of a value that reaches a double quote: the text after the last colon
// from the quote on (or after the quote itself), up to the next double
// quote after that text's first character.
std::string quoted_port_text(std::string_view quoted) {
  std::size_t colon = quoted.rfind(':');
  std::string_view text = quoted.substr(colon == std::string_view::npos ? 1 : colon + 1);
  std::size_t end = text.empty() ? std::string_view::npos : text.find('"', 1);
  return std::string(text.substr(0, end));
}

int port_from_line(std::string_view line, std::string_view keyword, int *port, int refusal) {
  if (line.find(keyword) == std::string_view::npos) return 0;
  const std::size_t start = keyword.size() + 1;
  std::string_view value = start < line.size() ? line.substr(start) : std::string_view();
  std::size_t first = value.find_first_not_of('\n');
  value = first == std::string_view::npos ? std::string_view() : value.substr(first);
  value = value.substr(0, value.find('\n'));
  if (!value.empty() && std::isalpha(static_cast<unsigned char>(value[0]))) return refusal;
  std::string digits;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      digits = quoted_port_text(value.substr(i));
      break;
    }
    if (c != ' ' && c != '\t' && c != ':' && c != '=') digits += c;
  }
  // Values beyond an int are held at its limits.
  if (port)
    *port = static_cast<int>(
        std::clamp<long>(std::strtol(digits.c_str(), nullptr, 10), INT_MIN, INT_MAX));
  return 0;
}

int guarded_port_from_line(const char *line, const char *keyword, int *port, int refusal) {
  if (!line || !keyword) return 0;
  try {
    return port_from_line(line, keyword, port, refusal);
  } catch (...) {
    return refusal;
  }
}

}  // namespace

int PH_GetPortFromLine(const char *line, const char *keyword, int *port) {
  return guarded_port_from_line(line, keyword, port, -1);
}

int GetPortFromLine(const char *line, const char *keyword, int *port) {
  return guarded_port_from_line(line, keyword, port, 1);
}

int CPL_GetConfiguredPortsForSSH(const char *path, int *port) {
  if (!path) return 0;
  try {
    std::ifstream in(bmc::rooted(path));
    std::string line;
    while (in && std::getline(in, line)) port_from_line(line, "Port", port, 1);
  } catch (...) {
  }
  return 0;
}

int CPL_ProcessTCPConfigFiles(int *port) {
  return CPL_GetConfiguredPortsForSSH("/etc/ssh/sshd_config", port);
}

int CPL_GetConfiguredInstance(const char *name, int *port) {
  if (!name) return 1;
  std::string_view text(name);
  std::size_t colon = text.find(':');
  if (text.find("Configured") == std::string_view::npos || colon == std::string_view::npos)
    return 1;
  std::string_view rest = text.substr(colon + 1);
  std::size_t next = rest.find(':');
  if (next == std::string_view::npos || next != 3 || strncasecmp(rest.data(), "ssh", 3) != 0)
    return 1;
  return CPL_ProcessTCPConfigFiles(port);
}
