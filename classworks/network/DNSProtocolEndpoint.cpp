// CIM_DNSProtocolEndpoint: the BMC's DNS client as one read-only endpoint,
// read live through the DNS hooks: its domain name (also as the one DNS
// suffix), host name, the DHCP options it takes its settings with, and
// whether it registers the BMC's address.  DomainName and Hostname are
// published as "" when the client has none.
//
// Two departures: a register record that cannot be read fails the
// enumeration like every other read (rather than answering no instance as
// a success), and DomainName is published only when asked for, like every
// other property, never as an unasked "" that would read as "no domain".

#include <cstdio>

#include "DnsClient.h"
#include "hookgate.h"

struct DNSProtocolEndpointRecord {
  char SystemName[256];
  char Name[256];
  char CreationClassName[256];
  char SystemCreationClassName[256];
  char NameFormat[64];
  uint16_t ProtocolIFType;
  char OtherTypeDescription[64];
  uint16_t RequestedState;
  uint16_t EnabledState;
  char ElementName[64];
  char *DNSSuffixesToAppend[5];  // owned texts, NULL-ended; only the first is set
  char DomainName[64];
  char Hostname[64];
  int32_t DHCPOptionsToUse[4];  // -1-ended
  bool RegisterThisConnectionsAddress;
};

namespace {

using R = DNSProtocolEndpointRecord;
namespace dns = net::dns;

using Client = dns::Client;

// The fill's source is the client as read (a Client).
void fill_endpoint(R *r, const void *source) {
  if (!source) return;
  const Client &c = *static_cast<const Client *>(source);
  cw::copy_text(r->NameFormat, "*ClassName*InstanceNo*");
  r->ProtocolIFType = 1;
  cw::copy_text(r->OtherTypeDescription, "DNS");
  r->EnabledState = 2;
  r->RequestedState = 12;
  cw::copy_text(r->ElementName, "DNS Client and DNS Configuration for Single IP Endpoint");
  cw::copy_text(r->DomainName, c.domain);
  cw::copy_text(r->Hostname, c.host);
  dns::dhcp_options(c, r->DHCPOptionsToUse);
  r->RegisterThisConnectionsAddress = c.registered;
  cw::free_texts(r->DNSSuffixesToAppend);
  if (c.domain[0] != '\0') r->DNSSuffixesToAppend[0] = dns::owned_text(c.domain);
}

int enumerate_endpoints(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  cw::Session session;
  Client client;
  if (!session.open() || !dns::read_client(session.get(), &client, false)) return -1;
  R *r = cw::append_records(array, count);
  if (!r) return -1;
  net::set_bmc_scope(*r, "CIM_DNSProtocolEndpoint", system_name);
  cw::copy_text(r->Name, "DNSProtocolEndpoint1");
  cw::clear_list(r->DHCPOptionsToUse);
  if (keys_only) return 0;
  fill_endpoint(r, &client);
  return client.domain[0] != '\0' && !r->DNSSuffixesToAppend[0] ? -1 : 0;
}

void release_endpoints(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) cw::free_texts((*array)[i].DNSSuffixesToAppend);
  cw::free_records(array, count);
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::NameFormat>("NameFormat"),
    cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    cw::text<&R::OtherTypeDescription>("OtherTypeDescription"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::text<&R::ElementName>("ElementName"),
    net::text_or_empty<&R::DomainName>("DomainName"),
    net::text_or_empty<&R::Hostname>("Hostname"),
    cw::text_list<&R::DNSSuffixesToAppend>("DNSSuffixesToAppend"),
    cw::uint16_list<&R::DHCPOptionsToUse>("DHCPOptionsToUse"),
    cw::boolean<&R::RegisterThisConnectionsAddress>("RegisterThisConnectionsAddress"),
};

constexpr cw::ClassSpec<R> kDNSProtocolEndpoint{
    .cim_class = "CIM_DNSProtocolEndpoint",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_endpoints,
                .fill = fill_endpoint,
                .release = release_endpoints},
};

}  // namespace

CLASS_MODULE(DNSProtocolEndpoint, kDNSProtocolEndpoint)
