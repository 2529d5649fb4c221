// CIM_DHCPProtocolEndpoint: the DHCP client of every LAN interface (or of
// the bond), one endpoint for the IPv4 side and one for the IPv6 side, with
// its state read live.  Interfaces whose IPv4 address is 0.0.0.0 have no
// DHCP (IPv4) endpoint; the bond has no DHCPv6 endpoint while its IPv6
// address is "::" or "::1".  A DHCPv6 client without a lease (no server
// file for its interface) shows ClientState 0.
//
// The enumeration always builds whole records, names included: its
// exported form takes no keys-only flag, and its fill takes the interface's
// values rather than a source record.

#include <cstdio>
#include <cstring>

#include "Network.h"
#include "NetworkRecords.h"
#include "hookgate.h"

namespace {

using R = DHCPProtocolEndpointRecord;

int all_endpoints(R **array, int *count, int) { return PH_Get_All_Lanchannels(array, count); }

bool unspecified(const char *ipv6) {
  return std::strcmp(ipv6, "::") == 0 || std::strcmp(ipv6, "::1") == 0;
}

int add(R **array, int *count, uint8_t source, const net::LanInterface &lan, int version) {
  return PH_CreateDHCPProtocolEndpointInstances(array, count, source, lan.name, lan.index,
                                                lan.channel, version);
}

// The endpoints of one interface.  The bond's IPv4 read must succeed and
// its DHCPv6 endpoint needs an address; an Ethernet interface's IPv4 read
// may fail (no address, no DHCP endpoint).
int add_interface(IPMISession *s, const net::LanInterface &lan, bool bond, R **array, int *count) {
  uint8_t source = 0, address[4] = {}, mask[4] = {}, gateway[4] = {};
  if (CIM_GetIPv4NetworkCfg(s, &source, address, mask, gateway, lan.channel, net::kTimeout) != 0 &&
      bond)
    return -1;
  char text[64];
  net::ipv4_text(address, text);
  if (std::strcmp(text, "0.0.0.0") != 0 && add(array, count, source, lan, 4) != 0) return -1;
  uint8_t source6 = 0, address6[16] = {}, prefix = 0, gateway6[16] = {};
  if (CIM_GetIPv6NetworkCfg(s, &source6, address6, &prefix, gateway6, lan.channel, net::kTimeout) !=
      0)
    return -1;
  net::ipv6_text(address6, text);
  if (bond && unspecified(text)) return 0;
  return add(array, count, source6, lan, 6);
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::NameFormat>("NameFormat"),
    cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    cw::text<&R::OtherTypeDescription>("OtherTypeDescription"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::ClientState>("ClientState"),
};

constexpr cw::ClassSpec<R> kDHCPProtocolEndpoint{
    .cim_class = "CIM_DHCPProtocolEndpoint",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = all_endpoints},
};

}  // namespace

CLASS_MODULE_OWN_ENUMERATION(DHCPProtocolEndpoint, kDHCPProtocolEndpoint)

int PH_Get_All_Lanchannels(R **records, int *count) {
  if (!records || !count) return -1;
  return cw::guarded(
      [&] {
        cw::Session session;
        if (!session.open()) return -1;
        net::LanChannels walk = net::walk_lan_channels(session.get());
        for (int i = 0; i < walk.count; ++i)
          if (add_interface(session.get(), walk.interfaces[i], walk.bond, records, count) != 0)
            return -1;
        return 0;
      },
      [] { return -1; });
}

int PH_Enum_All_DHCPProtocolEndpoint(R **records, int *count) {
  return PH_Get_All_Lanchannels(records, count);
}

int PH_CreateDHCPProtocolEndpointInstances(R **records, int *count, int address_source,
                                           const char *interface_name, int interface_index,
                                           int channel, int ip_version) {
  if (!records || !count || !interface_name || (!*records && *count > 0)) return -1;
  R *r = cw::append_records(records, count);
  if (!r) {
    PH_Clean_DHCPProtocolEndpoint(records);
    *count = 0;
    return -1;
  }
  return PH_Fill_DHCPProtocolEndpoint(r, address_source, interface_name, interface_index, channel,
                                      ip_version);
}

int PH_Fill_DHCPProtocolEndpoint(R *r, int address_source, const char *interface_name, int,
                                 int channel, int ip_version) {
  char system_name[256];
  if (!r || !interface_name || PH_GetSPSystemName(system_name) != 0) return -1;
  net::set_bmc_scope(*r, "CIM_DHCPProtocolEndpoint", system_name);
  std::snprintf(r->Name, sizeof r->Name, "DHCPProtocolEndpoint*Channel-%d*%s-%d", channel,
                interface_name, ip_version);
  cw::copy_text(r->NameFormat, "ClassName*Channel-ChannelNumber*InterfaceName-IPVersion");
  bool v6 = ip_version == 6;
  cw::copy_text(r->OtherTypeDescription, v6 ? "DHCPv6" : "DHCP");
  cw::copy_text(r->ElementName, v6 ? "End point dedicated to DHCPv6 protocol"
                                   : "End point dedicated to DHCP protocol");
  r->ProtocolIFType = 1;
  bool leased = !v6 || PH_IsDHCPServerAddressFilePresent(interface_name) == 1;
  switch (address_source) {
    case net::kStatic:
      r->EnabledState = r->RequestedState = 3;
      r->ClientState = 0;
      break;
    case net::kDhcp:
      r->EnabledState = r->RequestedState = 2;
      r->ClientState = leased ? 8 : 0;
      break;
    default:
      r->EnabledState = r->RequestedState = r->ClientState = 0;
  }
  return 0;
}
