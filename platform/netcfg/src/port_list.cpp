// The port list of the BMC's addresses (see tcpports.h): configured service
// ports first, then the listening ports and the established connections in
// the order of the live connection list.  Nodes with the same texts are
// listed once, since the texts name an endpoint.

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "address.h"
#include "nethelpers.h"
#include "service_ports.h"
#include "tcpports.h"

namespace {

using netcfg::Address;

constexpr int kEstablished = 1;
constexpr int kListen = 10;

struct Entry {
  std::string service;
  int port;
  std::string address;
};

std::string endpoint(const std::string &address, int port) {
  return address + "-" + std::to_string(port);
}

std::string service_of(const std::vector<netcfg::ServicePort> &services, int port) {
  for (const auto &s : services)
    if (s.port == port) return s.name;
  return "tcp";
}

struct ConnectionList {
  tcp_conn_list *head = build_tcp_list();
  ~ConnectionList() { free_tcp_conn_list(head); }
};

// Adds the listening and established entries of the live connections.
void add_connections(const std::vector<std::pair<Address, std::string>> &own,
                     const std::vector<netcfg::ServicePort> &services,
                     std::vector<Entry> *entries) {
  ConnectionList connections;
  for (const tcp_conn_list *c = connections.head; c; c = c->next) {
    auto local = netcfg::parse_address(c->local_address);
    if (!local) continue;
    std::string service = service_of(services, c->local_port);
    for (const auto &[address, text] : own) {
      if (c->state == kListen) {
        // A wildcard listener serves every address of its family; an IPv6
        // one (dual stack) serves them all.
        bool serves =
            *local == address || (local->is_unspecified() &&
                                  (local->family == AF_INET6 || local->family == address.family));
        if (serves)
          entries->push_back(
              {service + "*Listening", c->local_port, endpoint(text, c->local_port)});
      } else if (c->state == kEstablished && *local == address) {
        auto remote = netcfg::parse_address(c->remote_address);
        std::string remote_text = remote ? remote->text() : c->remote_address;
        entries->push_back(
            {service + "*Established", c->local_port,
             endpoint(text, c->local_port) + "*" + endpoint(remote_text, c->remote_port)});
      }
    }
  }
}

// Links the entries into calloc'ed nodes; false when memory runs out or a
// text does not fit its field.
bool link_nodes(const std::vector<Entry> &entries, Ports_list **first) {
  Ports_list *head = nullptr, **tail = &head;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto &e : entries) {
    if (!seen.insert({e.service, e.address}).second) continue;
    if (e.service.size() >= TCPPORTS_SERVICE_SIZE || e.address.size() >= TCPPORTS_ADDRESS_SIZE)
      continue;
    auto *node = static_cast<Ports_list *>(std::calloc(1, sizeof(Ports_list)));
    if (!node) {
      free_Ports_list(head);
      return false;
    }
    std::memcpy(node->Service, e.service.c_str(), e.service.size() + 1);
    node->Port = e.port;
    std::memcpy(node->Address, e.address.c_str(), e.address.size() + 1);
    *tail = node;
    tail = &node->next;
  }
  *first = head;
  return true;
}

}  // namespace

int TCP_GetPortsList(Ports_list **first, int ssh_port, char **addresses, int count) {
  if (!first || count < 0 || (count > 0 && !addresses)) return -1;
  *first = nullptr;
  try {
    std::vector<netcfg::ServicePort> services;
    if (!netcfg::enabled_service_ports(&services)) return -1;
    // SSH runs on the port sshd is configured with, whatever the BMC's
    // service record says.
    std::erase_if(services, [](const netcfg::ServicePort &s) { return s.name == "ssh"; });
    if (ssh_port > 0 && ssh_port <= 0xFFFF) services.push_back({"ssh", ssh_port});

    std::vector<std::pair<Address, std::string>> own;
    for (int i = 0; i < count; ++i)
      if (addresses[i])
        if (auto a = netcfg::parse_address(addresses[i])) own.emplace_back(*a, addresses[i]);

    std::vector<Entry> entries;
    for (const auto &s : services)
      for (const auto &[address, text] : own)
        entries.push_back({s.name + "*Configured", s.port, endpoint(text, s.port)});
    add_connections(own, services, &entries);
    return link_nodes(entries, first) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int TCP_GetPortByName(const char *service, int *port) {
  if (!service || !port) return -1;
  try {
    std::vector<netcfg::ServicePort> services;
    if (!netcfg::enabled_service_ports(&services)) return -1;
    for (const auto &s : services)
      if (s.name == service) {
        *port = s.port;
        return 0;
      }
  } catch (...) {
  }
  return -1;
}

void free_Ports_list(Ports_list *first) {
  while (first) {
    Ports_list *next = first->next;
    std::free(first);
    first = next;
  }
}
