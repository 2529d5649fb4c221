// Established connections for the SSH endpoint hooks: the connections on a
// local port, and the one connection an endpoint name describes.  Addresses
// are written as text the same way in both, so a name built from one list
// finds its connection again.

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "nethelpers.h"
#include "tcpports.h"

namespace {

constexpr int kEstablished = 1;

struct ConnectionList {
  tcp_conn_list *head = build_tcp_list();
  ~ConnectionList() { free_tcp_conn_list(head); }
};

// The address text of a list entry, normalised; the raw text when it does
// not parse.
std::string normalised(const char *text) {
  auto a = netcfg::parse_address(text);
  return a ? a->text() : std::string(text);
}

void fill(const tcp_conn_list &c, Netdata_list *node) {
  *node = Netdata_list{};
  std::string local = normalised(c.local_address), remote = normalised(c.remote_address);
  std::strncpy(node->LocalAddress, local.c_str(), sizeof node->LocalAddress - 1);
  std::strncpy(node->RemoteAddress, remote.c_str(), sizeof node->RemoteAddress - 1);
  node->LocalPort = static_cast<uint32_t>(c.local_port);
  node->RemotePort = static_cast<uint32_t>(c.remote_port);
}

struct Endpoint {
  netcfg::Address address;
  int port;
};

// "<address>-<port>"; the port follows the last '-' (IPv6 texts hold none).
std::optional<Endpoint> parse_endpoint(std::string_view text) {
  auto dash = text.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(dash + 1);
  int port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 0 ||
      port > 0xFFFF)
    return std::nullopt;
  auto address = netcfg::parse_address(std::string(text.substr(0, dash)));
  if (!address) return std::nullopt;
  return Endpoint{*address, port};
}

// The '*'-separated parts of a name, runs of '*' counting as one.
std::vector<std::string_view> parts_of(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    auto star = name.find('*');
    if (star != 0) parts.push_back(name.substr(0, star));
    if (star == std::string_view::npos) break;
    name.remove_prefix(star + 1);
  }
  return parts;
}

bool matches(const tcp_conn_list &c, const Endpoint &local, const Endpoint &remote) {
  if (c.state != kEstablished || c.local_port != local.port || c.remote_port != remote.port)
    return false;
  auto l = netcfg::parse_address(c.local_address), r = netcfg::parse_address(c.remote_address);
  return l && r && *l == local.address && *r == remote.address;
}

}  // namespace

int PEP_GetPortFromNetstat(Netdata_list **first, int *port) {
  if (!first || !port) return -1;
  *first = nullptr;
  try {
    ConnectionList connections;
    Netdata_list *head = nullptr, **tail = &head;
    for (const tcp_conn_list *c = connections.head; c; c = c->next) {
      if (c->state != kEstablished || c->local_port != *port) continue;
      auto *node = static_cast<Netdata_list *>(std::calloc(1, sizeof(Netdata_list)));
      if (!node) {
        free_Netdata_list(head);
        return -1;
      }
      fill(*c, node);
      *tail = node;
      tail = &node->next;
    }
    *first = head;
    return 0;
  } catch (...) {
    return -1;
  }
}

int PEP_IsConnectionEstablished(const char *name, Netdata_list *node) {
  if (!name || !node) return -1;
  try {
    auto parts = parts_of(std::string_view(name, strnlen(name, 256)));
    if (parts.size() < 3) return -1;
    auto local = parse_endpoint(parts[1]), remote = parse_endpoint(parts[2]);
    if (!local || !remote) return -1;
    ConnectionList connections;
    for (const tcp_conn_list *c = connections.head; c; c = c->next)
      if (matches(*c, *local, *remote)) {
        fill(*c, node);
        return 0;
      }
  } catch (...) {
  }
  return -1;
}

void free_Netdata_list(Netdata_list *first) {
  while (first) {
    Netdata_list *next = first->next;
    std::free(first);
    first = next;
  }
}
