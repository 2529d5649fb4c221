// Live Telnet sessions: the established TCP connections on the Telnet port
// that /conf/svcconf.conf gives, each described as a TelnetSessionInfo named
// by its endpoints.  The connections come from build_tcp_list; nothing is
// kept between calls.

#include <arpa/inet.h>
#include <iniparser.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "TelnetSsh.h"
#include "bmc/sysroot.h"
#include "nethelpers.h"

namespace {

// Lists live Telnet sessions, or looks one up by name, from a fresh connection list on each call.
// The listing reads the configured port, keeps matching established connections and builds each
// name from its endpoints; the lookup splits a name back into endpoints and searches for them. The
// exported calls turn exceptions into the result 1, and the caller frees a returned list with
// CPL_free_TelnetSessionInfo_list.
constexpr char kProtocol[] = "TelnetProtocolEndpoint";

struct DictionaryFree {
  void operator()(dictionary *d) const { iniparser_freedict(d); }
};
struct ConnectionsFree {
  void operator()(tcp_conn_list *list) const { free_tcp_conn_list(list); }
};
using Connections = std::unique_ptr<tcp_conn_list, ConnectionsFree>;

template <std::size_t N>
void copy_text(char (&field)[N], std::string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// An address text of the connection list as the session names carry it:
// IPv6 texts rewritten in their usual compressed form, others as they are.
void address_text(const char (&address)[64], char (&out)[64]) {
  // The field may be full with no NUL, so its length is bounded by its size.
  std::string_view text(address, strnlen(address, sizeof address));
  if (text.find(':') != std::string_view::npos) {
    std::string copy(text);
    unsigned char bytes[16];
    // Parsing and printing again gives one spelling per address, with a run of zero groups
    // shortened to "::". Text that has a colon but does not parse falls through and is copied
    // unchanged.
    if (inet_pton(AF_INET6, copy.c_str(), bytes) == 1 &&
        inet_ntop(AF_INET6, bytes, out, sizeof out))
      return;
  }
  copy_text(out, text);
}

// These values are constants, the same for each session; none is read from the connection.
void set_fixed_settings(TelnetSessionInfo *s) {
  s->terminal_modes[0] = 2;
  s->terminal_modes[1] = 3;
  s->terminal_mode_count = 2;
  s->terminal_mode = 3;
  s->char_display_modes[0] = 2;
  s->char_display_modes[1] = 3;
  s->char_display_mode_count = 2;
  s->char_display_mode = 2;
  s->idle_timeout = 0;
  copy_text(s->escape_character, "~");
}

// Returns 0 even when the section or key is missing, and then leaves the port as the caller set
// it. Only an unreadable file or a nameless section gives 1.
int read_telnet_port(int *port, const char *section) {
  std::unique_ptr<dictionary, DictionaryFree> ini(
      iniparser_load(bmc::rooted("/conf/svcconf.conf").c_str()));
  if (!ini) return 1;
  const int sections = iniparser_getnsec(ini.get());
  for (int i = 0; i < sections; ++i) {
    const char *name = iniparser_getsecname(ini.get(), i);
    if (!name) return 1;
    if (!section || strcasecmp(name, section) != 0) continue;
    std::string key = std::string(name) + ":nonscecure_port";
    const char *value = iniparser_getstring(ini.get(), key.c_str(), nullptr);
    if (value && port) *port = static_cast<int>(std::strtol(value, nullptr, 10));
  }
  return 0;
}

int all_sessions(TelnetSessionInfo **head) {
  TelnetPortPair ports{};
  if (get_telnet_port(&ports.first, "telnet") != 0) return 1;
  *head = nullptr;
  // A null connection list is not an error here: the loop does not run and the result is an empty
  // list with 0.
  Connections connections(build_tcp_list());
  // Points at the link to fill next, so nodes keep the order of the connections and the first
  // needs no special case. calloc leaves each node's next null, which ends the list.
  TelnetSessionInfo **tail = head;
  for (const tcp_conn_list *c = connections.get(); c; c = c->next) {
    if (c->state != 1 || c->local_port != ports.first) continue;
    auto *node = static_cast<TelnetSessionInfo *>(std::calloc(1, sizeof(TelnetSessionInfo)));
    if (!node) {
      CPL_free_TelnetSessionInfo_list(*head);
      *head = nullptr;
      return 1;
    }
    PepNameFields fields{};
    copy_text(fields.protocol, kProtocol);
    // Must come before form_pep_name, which writes nothing while the service text is empty.
    GetTnetServiceName(ports, c->local_port, fields.service);
    address_text(c->local_address, fields.local_address);
    fields.local_port = c->local_port;
    address_text(c->remote_address, fields.remote_address);
    fields.remote_port = c->remote_port;
    form_pep_name(fields, node->name, sizeof node->name);
    set_fixed_settings(node);
    *tail = node;
    tail = &node->next;
  }
  return 0;
}

int one_session(const char *name, TelnetSessionInfo *session) {
  std::string_view text(name, strnlen(name, sizeof session->name - 1));
  // A name without "*" is compared whole here, and is refused by parse_pep_name_prop even if it
  // equals the protocol.
  if (text.substr(0, text.find('*')) != kProtocol) return 1;
  PepNameFields fields{};
  if (parse_pep_name_prop(name, &fields) != 0) return 1;
  Connections connections(build_tcp_list());
  if (!connections) return 1;
  bool found = false;
  for (const tcp_conn_list *c = connections.get(); c; c = c->next) {
    // Both ports and both addresses must match, since several clients can share one local
    // endpoint.
    if (c->local_port != fields.local_port || c->remote_port != fields.remote_port ||
        std::strncmp(c->local_address, fields.local_address, sizeof c->local_address) != 0 ||
        std::strncmp(c->remote_address, fields.remote_address, sizeof c->remote_address) != 0)
      continue;
    // The caller's struct is cleared only on a match, so a failed lookup leaves it as it was.
    std::memset(session, 0, sizeof *session);
    copy_text(session->name, text);
    set_fixed_settings(session);
    found = true;  // a later match is filled again, with the same values
  }
  return found ? 0 : 1;
}

}  // namespace

int get_telnet_port(int *port, const char *section) {
  try {
    return read_telnet_port(port, section);
  } catch (...) {
    return 1;
  }
}

void GetTnetServiceName(TelnetPortPair ports, int port, char *service) {
  // Copies the three letters and their NUL, so the buffer needs at least 4 bytes. For any other
  // port it stays unchanged.
  if (service && (port == ports.first || port == ports.second)) std::memcpy(service, "CLP", 4);
}

int CPL_GetAllTelnetSessionInfo(TelnetSessionInfo **head) {
  if (!head) return 1;
  try {
    return all_sessions(head);
  } catch (...) {
    return 1;
  }
}

int CPL_GetTelnetSessionInfo(const char *name, TelnetSessionInfo *session) {
  if (!name || !session) return 1;
  try {
    return one_session(name, session);
  } catch (...) {
    return 1;
  }
}

void CPL_free_TelnetSessionInfo_list(TelnetSessionInfo *head) {
  while (head) {
    // The link is read before the node that holds it is freed.
    TelnetSessionInfo *next = head->next;
    std::free(head);
    head = next;
  }
}
