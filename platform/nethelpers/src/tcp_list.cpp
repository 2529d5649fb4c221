// build_tcp_list: the live TCP connections, read from the kernel's tables
// /proc/net/tcp and /proc/net/tcp6 under the system root.
//
// Each table line reads
//   sl  local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
// with addresses as hexadecimal 32-bit words printed in the kernel's own
// byte order (so copying each word into memory as this machine stores it
// gives the address bytes in network order) and ports and state in
// hexadecimal.  A line that does not have this shape is skipped rather than
// guessed at; nothing here trusts the table to be well formed.

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bmc/sysroot.h"
#include "nethelpers.h"

namespace {

// Splits at runs of blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// The whole text as one hexadecimal number, or false.
template <class T>
bool hex_value(std::string_view text, T *out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// "ADDRESS:PORT" with an address of 8 (IPv4) or 32 (IPv6) hexadecimal
// digits; writes the address text and the port.
bool endpoint_of(std::string_view text, int family, char (&address)[64], int32_t *port) {
  const std::size_t digits = family == AF_INET ? 8 : 32;
  if (text.size() != digits + 5 || text[digits] != ':') return false;
  unsigned char bytes[16] = {};
  for (std::size_t word = 0; word < digits / 8; ++word) {
    uint32_t value = 0;
    if (!hex_value(text.substr(word * 8, 8), &value)) return false;
    std::memcpy(bytes + word * 4, &value, sizeof value);
  }
  uint16_t p = 0;
  if (!hex_value(text.substr(digits + 1), &p)) return false;
  int rc = family == AF_INET ? ConvertIPnumToStr(bytes, 4, address)
                             : ConvertIP6numToStr(bytes, 16, address);
  *port = p;
  return rc == 0;
}

// One table line as a connection, or false when it is not one.
bool connection_of(std::string_view line, int family, tcp_conn_list *node) {
  auto f = fields_of(line);
  if (f.size() < 10 || f[0].empty() || f[0].back() != ':') return false;
  uint8_t state = 0;
  unsigned long uid = 0, inode = 0;
  if (!endpoint_of(f[1], family, node->local_address, &node->local_port) ||
      !endpoint_of(f[2], family, node->remote_address, &node->remote_port) ||
      !hex_value(f[3], &state))
    return false;
  auto [u_end, u_ec] = std::from_chars(f[7].data(), f[7].data() + f[7].size(), uid);
  auto [i_end, i_ec] = std::from_chars(f[9].data(), f[9].data() + f[9].size(), inode);
  if (u_ec != std::errc() || i_ec != std::errc()) return false;
  node->state = state;
  node->uid = static_cast<uint32_t>(uid);
  node->inode = static_cast<uint32_t>(inode);
  return true;
}

// Appends the connections of one table at *tail; false when memory ran out.
// A table that cannot be opened adds nothing.
bool append_table(const char *path, int family, tcp_conn_list ***tail) {
  std::ifstream in(bmc::rooted(path));
  std::string line;
  while (in && std::getline(in, line)) {
    tcp_conn_list scratch{};
    if (!connection_of(line, family, &scratch)) continue;  // the heading, or a broken line
    auto *node = static_cast<tcp_conn_list *>(std::calloc(1, sizeof(tcp_conn_list)));
    if (!node) return false;
    *node = scratch;
    node->next = nullptr;
    **tail = node;
    *tail = &node->next;
  }
  return true;
}

}  // namespace

tcp_conn_list *build_tcp_list(void) {
  tcp_conn_list *head = nullptr;
  tcp_conn_list **tail = &head;
  if (!append_table("/proc/net/tcp", AF_INET, &tail) ||
      !append_table("/proc/net/tcp6", AF_INET6, &tail)) {
    free_tcp_conn_list(head);
    return nullptr;
  }
  return head;
}

void free_tcp_conn_list(tcp_conn_list *list) {
  while (list) {
    tcp_conn_list *next = list->next;
    std::free(list);
    list = next;
  }
}
