// CIM_TCPProtocolEndpoint: the BMC's TCP ports, one instance per entry of
// the TCP port-list hook: the ports its services are configured on, the
// ports that listen and the established connections, on the BMC's own
// addresses (read over IPMI) with SSH on the port sshd_config names.  The
// module only names and describes what the hook returns: the Name is
// "TCP*<service text>*<address text>" of the entry, and the words
// Configured, Listening, Established, local and remote in it choose the
// name format and the element name.
//
// The fill takes the entry's port rather than a source record.  One
// departure in the address list: an address that cannot be appended fails
// the list rather than leaving a freed list behind for the caller.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Network.h"
#include "NetworkRecords.h"
#include "TelnetSsh.h"
#include "hookgate.h"

namespace {

using R = TCPProtocolEndpointRecord;

constexpr std::size_t kAddressText = 128;

struct AddressList {
  char **texts = nullptr;
  int count = 0;
  ~AddressList() { PH_FreeIPList(&texts, &count); }
};

struct PortList {
  Ports_list *first = nullptr;
  ~PortList() { free_Ports_list(first); }
};

// Appends the addresses of one LAN channel; false when a read or an append
// fails.
bool add_channel_addresses(IPMISession *s, uint8_t channel, char ***list, int *count) {
  uint8_t v4[4] = {};
  char text[64];
  if (CIM_GetIPv4Address(s, v4, channel, net::kTimeout) != 0) return false;
  net::ipv4_text(v4, text);
  if (std::strcmp(text, "0.0.0.0") != 0 && PH_AddIPtoList(list, count, text) != 0) return false;
  IPv6AddressBlock_T block{};
  uint8_t n = 0;
  if (CIM_GetAllIPv6Addresses(s, channel, &block, &n, net::kTimeout) != 0) return false;
  for (int i = 0; i < n && i < LIBIPMI_MAX_IPV6_ADDRESSES; ++i) {
    net::ipv6_text(block.Address[i], text);
    if (std::strcmp(text, "::") != 0 && std::strcmp(text, "::1") != 0 &&
        PH_AddIPtoList(list, count, text) != 0)
      return false;
  }
  return true;
}

// "TCP*<service>*<address>" of a port entry, its texts read within their
// fields.
void endpoint_name(const Ports_list &node, char (&name)[256]) {
  std::snprintf(name, sizeof name, "TCP*%.*s*%.*s",
                static_cast<int>(::strnlen(node.Service, sizeof node.Service)), node.Service,
                static_cast<int>(::strnlen(node.Address, sizeof node.Address)), node.Address);
}

int enumerate_endpoints(R **array, int *count, int keys_only) {
  char system_name[256];
  int ssh_port = 0;
  AddressList addresses;
  PortList ports;
  if (PH_GetSPSystemName(system_name) != 0 || CPL_ProcessTCPConfigFiles(&ssh_port) != 0 ||
      PH_RetrieveAllIPAddressesFromIPMI(&addresses.texts, &addresses.count) != 0 ||
      CIM_TCPGetPortsList(&ports.first, ssh_port, addresses.texts, addresses.count) != 0)
    return -1;
  int n = 0;
  for (const Ports_list *p = ports.first; p; p = p->next) ++n;
  if (n == 0) return 0;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  R *r = first;
  for (const Ports_list *p = ports.first; p; p = p->next, ++r) {
    net::set_bmc_scope(*r, "CIM_TCPProtocolEndpoint", system_name);
    endpoint_name(*p, r->Name);
    if (!keys_only) PH_Fill_TCPProtocolEndpoint(r, static_cast<uint32_t>(p->Port));
  }
  return 0;
}

constexpr const char *kInstanceKeyOrder[] = {"Name", "SystemCreationClassName", "CreationClassName",
                                             "SystemName"};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),         cw::text<&R::NameFormat>("NameFormat"),
    cw::uint16<&R::ProtocolIFType>("ProtocolIFType"), cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint32<&R::PortNumber>("PortNumber"),
};

constexpr cw::ClassSpec<R> kTCPProtocolEndpoint{
    .cim_class = "CIM_TCPProtocolEndpoint",
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_endpoints},
    .instance_key_order = kInstanceKeyOrder,
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(TCPProtocolEndpoint, kTCPProtocolEndpoint)

void PH_Fill_TCPProtocolEndpoint(R *r, uint32_t port) {
  if (!r) return;
  r->ProtocolIFType = 4111;
  r->PortNumber = port;
  r->EnabledState = 2;
  const char *name = r->Name;
  bool local_only = std::strstr(name, "Configured") || std::strstr(name, "Listening");
  cw::copy_text(r->NameFormat, local_only
                                   ? "TCP*ServiceName*Type*LocalIP-LocalPort"
                                   : "TCP*ServiceName*Type*LocalIP-LocalPort*RemoteIP-RemotePort");
  // The first word found describes the endpoint.
  static constexpr struct {
    const char *word, *description;
  } kKinds[] = {{"Listening", "listening"},
                {"local", "local"},
                {"Configured", "configured"},
                {"remote", "remote"},
                {"Established", "established"}};
  r->ElementName[0] = '\0';
  for (const auto &kind : kKinds)
    if (std::strstr(name, kind.word)) {
      std::snprintf(r->ElementName, sizeof r->ElementName, "TCP Endpoint for %s port %lu",
                    kind.description, static_cast<unsigned long>(port));
      break;
    }
}

int PH_RetrieveAllIPAddressesFromIPMI(char ***list, int *count) {
  if (!list || !count) return -1;
  return cw::guarded(
      [&] {
        cw::Session session;
        bool ok = session.open();
        if (ok) {
          net::LanChannels walk = net::walk_lan_channels(session.get(), false);
          for (int i = 0; ok && i < walk.count; ++i)
            ok = add_channel_addresses(session.get(), walk.interfaces[i].channel, list, count);
        }
        if (!ok) PH_FreeIPList(list, count);
        return ok ? 0 : -1;
      },
      [&] {
        PH_FreeIPList(list, count);
        return -1;
      });
}

int PH_AddIPtoList(char ***list, int *count, const char *text) {
  if (!list || !count || !text || text[0] == '\0' || *count < 0 || (*count > 0 && !*list))
    return -1;
  auto *copy = static_cast<char *>(std::calloc(1, kAddressText));
  if (!copy) return -1;
  std::memcpy(copy, text, ::strnlen(text, kAddressText - 1));
  auto **bigger = static_cast<char **>(
      std::realloc(*list, static_cast<std::size_t>(*count + 1) * sizeof(char *)));
  if (!bigger) {
    // A list that cannot grow is given up whole; the caller holds none.
    std::free(copy);
    PH_FreeIPList(list, count);
    return -1;
  }
  bigger[(*count)++] = copy;
  *list = bigger;
  return 0;
}

void PH_FreeIPList(char ***list, int *count) {
  if (!list) return;
  for (int i = 0; *list && count && i < *count; ++i) std::free((*list)[i]);
  std::free(*list);
  *list = nullptr;
  if (count) *count = 0;
}
