// CIM_IPProtocolEndpoint: one endpoint per live address of the BMC, read on
// every request: for each LAN interface (or the bond) its IPv4 address, then
// each of its IPv6 addresses.  An interface whose IPv4 address is 0.0.0.0
// has no IPv4 endpoint; IPv6 addresses beginning with "::" (unspecified,
// loopback, IPv4-mapped) have none.  Endpoints are numbered across all
// interfaces, and the Name also carries the channel, the interface and the
// IP version, which the IP configuration service reads back.
//
// An IPv6 address obtained by DHCP (the interface's IPv6 source) shows
// AddressOrigin 7 while the interface holds a DHCPv6 lease (its server file
// exists) and 8 otherwise.  The BMC reports at most 16 IPv6 addresses per
// channel; a larger count is cut to what the reply holds.

#include <cstdio>
#include <cstring>

#include "Network.h"
#include "NetworkRecords.h"
#include "hookgate.h"

namespace {

using R = IPProtocolEndpointRecord;

struct EndpointSource {
  int version;
  int address_origin;
  const char *address;
  const char *mask;
  int prefix_length;
};

void fill_endpoint(R *r, const void *source) {
  const auto &s = *static_cast<const EndpointSource *>(source);
  cw::copy_text(r->NameFormat,
                "ClassName[Instance Count]*Channel-ChannelNumber*InterfaceName-IPVersion");
  r->ProtocolIFType = s.version == 4 ? 4096 : 4097;
  r->EnabledState = 2;
  r->RequestedState = 12;
  cw::copy_text(r->ElementName, "Endpoint Dedicated to a Single IP");
  if (s.version == 4) {
    cw::copy_text(r->IPv4Address, s.address);
    cw::copy_text(r->SubnetMask, s.mask);
  } else {
    cw::copy_text(r->IPv6Address, s.address);
    r->IPv6AddressType = 6;
    r->IPv6SubnetPrefixLength = static_cast<uint16_t>(s.prefix_length);
  }
  r->AddressOrigin = static_cast<uint16_t>(s.address_origin);
}

bool starts_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The endpoints of one interface: its IPv4 address, then its IPv6 ones.
bool add_interface(IPMISession *s, const char *system_name, const net::LanInterface &lan, R **array,
                   int *count, int keys_only) {
  uint8_t source = 0, address[4] = {}, mask[4] = {}, gateway[4] = {};
  CIM_GetIPv4NetworkCfg(s, &source, address, mask, gateway, lan.channel, net::kTimeout);
  char address_text[64], mask_text[64];
  net::ipv4_text(address, address_text);
  net::ipv4_text(mask, mask_text);
  if (!starts_with(address_text, "0.0.0.0") &&
      PH_CreateIPProtocolEndpointInstance(array, count, system_name, lan.name, lan.channel,
                                          source == net::kDhcp ? 4 : 3, address_text, mask_text, 0,
                                          keys_only, 4) != 0)
    return false;

  IPv6AddressBlock_T block{};
  uint8_t n = 0;
  CIM_GetAllIPv6Addresses(s, lan.channel, &block, &n, net::kTimeout);
  bool leased = PH_IsDHCPServerAddressFilePresent(lan.name) == 1;
  int origin = block.Source != net::kDhcp ? 3 : leased ? 7 : 8;
  for (int i = 0; i < n && i < LIBIPMI_MAX_IPV6_ADDRESSES; ++i) {
    char text[64];
    net::ipv6_text(block.Address[i], text);
    if (starts_with(text, "::")) continue;
    if (PH_CreateIPProtocolEndpointInstance(array, count, system_name, lan.name, lan.channel,
                                            origin, text, "", block.Prefix[i], keys_only, 6) != 0)
      return false;
  }
  return true;
}

int enumerate_endpoints(R **array, int *count, int keys_only) {
  cw::Session session;
  if (!session.open()) return -1;
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  net::LanChannels walk = net::walk_lan_channels(session.get());
  for (int i = 0; i < walk.count; ++i)
    if (!add_interface(session.get(), system_name, walk.interfaces[i], array, count, keys_only))
      return -1;
  return 0;
}

// IPv6AddressType and IPv6SubnetPrefixLength belong to IPv6 endpoints only.
template <uint16_t R::*M>
bool publish_ipv6_only(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  if (r.IPv6Address[0] == '\0') return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.*M), CMPI_uint16);
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::NameFormat>("NameFormat"),
    cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::IPv4Address>("IPv4Address"),
    cw::text<&R::SubnetMask>("SubnetMask"),
    cw::text<&R::IPv6Address>("IPv6Address"),
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::custom<R, publish_ipv6_only<&R::IPv6AddressType>>("IPv6AddressType"),
    cw::custom<R, publish_ipv6_only<&R::IPv6SubnetPrefixLength>>("IPv6SubnetPrefixLength"),
};

constexpr cw::ClassSpec<R> kIPProtocolEndpoint{
    .cim_class = "CIM_IPProtocolEndpoint",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_endpoints, .fill = fill_endpoint},
};

}  // namespace

CLASS_MODULE(IPProtocolEndpoint, kIPProtocolEndpoint)

int PH_CreateIPProtocolEndpointInstance(R **records, int *count, const char *system_name,
                                        const char *interface_name, int channel, int address_origin,
                                        const char *address, const char *mask, int prefix_length,
                                        int keys_only, int ip_version) {
  if (!records || !count || !system_name || !interface_name || !address || !mask) return -1;
  R *r = cw::append_records(records, count);
  if (!r) {
    PH_Clean_IPProtocolEndpoint(records);
    *count = 0;
    return -1;
  }
  net::set_bmc_scope(*r, "CIM_IPProtocolEndpoint", system_name);
  std::snprintf(r->Name, sizeof r->Name, "IPProtocolEndpoint%d*Channel-%d*%s-%d", *count,
                channel & 0xFF, interface_name, ip_version);
  EndpointSource source{ip_version, address_origin, address, mask, prefix_length};
  if (!keys_only) PH_Fill_IPProtocolEndpoint(r, &source);
  return 0;
}
