// Telnet endpoint names: building them from their parts and splitting them
// again, in the current form ("protocol*address-port*address-port") and the
// older one ("protocol-[address]xport-[address]xport").  Names and parts
// are read as views of the caller's text, which is never changed; every
// part is cut to the width of its field.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "TelnetSsh.h"

namespace {

// The longest name the parsers read, as the session list stores names.
constexpr std::size_t kNameLimit = 127;

// Splits at sep, runs of sep counting as one and empty parts left out.
std::vector<std::string_view> tokens(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos = text.find_first_not_of(sep, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = text.find(sep, pos);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

template <std::size_t N>
void copy_part(char (&field)[N], std::string_view part) {
  std::size_t n = part.size() < N - 1 ? part.size() : N - 1;
  std::memcpy(field, part.data(), n);
  field[n] = '\0';
}

// strtol (base 10) of a part of a text, which need not end there; values
// beyond an int are held at its limits.
int decimal(std::string_view part) {
  std::string text(part);
  return static_cast<int>(
      std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

// "address-port" -> address (64-byte field) and port; no "-": untouched.
void split_address_port(std::string_view text, char *address, int *port) {
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return;
  std::size_t n = dash < 63 ? dash : 63;
  std::memcpy(address, text.data(), n);
  address[n] = '\0';
  *port = decimal(text.substr(dash + 1));
}

// "[address]xport" -> address and port; a part without "[...]" is left out.
template <std::size_t N>
void bracketed_address_port(std::string_view part, char (&address)[N], int32_t *port) {
  std::size_t open = part.find('[');
  if (open == std::string_view::npos) return;
  std::size_t close = part.find(']', open + 1);
  if (close == std::string_view::npos) return;
  copy_part(address, part.substr(open + 1, close - open - 1));
  *port = close + 2 < part.size() ? decimal(part.substr(close + 2)) : 0;
}

}  // namespace

void form_pep_name(PepNameFields f, char *out, size_t size) {
  if (!out || size == 0 || f.service[0] == '\0') return;
  // Field widths bound every text: the fields arrive by value and need
  // not be NUL-ended.
  std::snprintf(out, size, "%.*s*%.*s-%ld*%.*s-%ld", static_cast<int>(sizeof f.protocol),
                f.protocol, static_cast<int>(sizeof f.local_address), f.local_address,
                static_cast<long>(f.local_port), static_cast<int>(sizeof f.remote_address),
                f.remote_address, static_cast<long>(f.remote_port));
}

int parse_pep_name_prop(const char *name, PepNameFields *fields) {
  if (!name || !fields) return 1;
  std::string_view text(name, strnlen(name, kNameLimit));
  if (text.find('*') == std::string_view::npos) return 1;
  try {
    auto parts = tokens(text, '*');
    if (parts.size() > 0) copy_part(fields->protocol, parts[0]);
    if (parts.size() > 1) split_address_port(parts[1], fields->local_address, &fields->local_port);
    if (parts.size() > 2)
      split_address_port(parts[2], fields->remote_address, &fields->remote_port);
  } catch (...) {
    return 1;
  }
  return 0;
}

void get_ip_and_port(const char *text, char *address, int *port) {
  if (!text || !address || !port) return;
  try {
    split_address_port(text, address, port);
  } catch (...) {
  }
}

int parse_pep_name(const char *name, PepNameFields *fields) {
  if (!name || !fields) return 0;
  try {
    auto parts = tokens(name, '-');
    if (parts.size() > 0) copy_part(fields->protocol, parts[0]);
    if (parts.size() > 1)
      bracketed_address_port(parts[1], fields->local_address, &fields->local_port);
    if (parts.size() > 2)
      bracketed_address_port(parts[2], fields->remote_address, &fields->remote_port);
  } catch (...) {
  }
  return 0;
}
