// What the DHCP leases of the LAN model hand the BMC's DNS client.
//
// A channel's DHCP server may give, with its lease, up to three DNS servers
// (IPv4 servers with an IPv4 lease, IPv6 servers with an IPv6 lease), a
// domain name and a host name; the fixture describes them beside the lease
// in the channel's "dhcp" entries ("dns_servers", "domain_name",
// "host_name").  When the DNS client's settings say that its servers, its
// domain name or its host name come from DHCP, they come from the leases of
// the LAN interface the settings name, the IPv4 lease first unless the
// settings put IPv6 first.  A lease counts only while the interface's
// channel runs DHCP for that family, so switching a channel to a static
// address takes its servers away from the DNS client too.
//
// Names are untrusted text: they are stored and handed back as they came,
// never made part of a command or a file path.

#ifndef BMCSIM_DNS_LEASES_H
#define BMCSIM_DNS_LEASES_H

#include <string>
#include <vector>

#include "sim/db.h"
#include "sim/fixture.h"

namespace bmcsim {

// A DNS server as the DNS client keeps it: a length byte (4 or 16) and 16
// address bytes.
constexpr std::size_t kDnsServerRecord = 17;
constexpr std::size_t kDnsLeaseServers = 3;
constexpr std::size_t kDnsDomainNameMax = 255;
constexpr std::size_t kDnsHostNameMax = 63;

struct LeaseDns {
  std::vector<Bytes> servers;  // kDnsServerRecord bytes each
  std::string domain_name;
  std::string host_name;
};

// The DNS offers of the leases LAN interface `iface` runs, in the order the
// priority gives (2: the IPv6 lease first; otherwise the IPv4 lease first).
std::vector<LeaseDns> lease_dns(Database &db, int iface, int priority);

// Whether a DNS setting may take its values from the leases of `iface`
// with this priority: the interface exists and the priority is 1 or 2.
bool valid_lease_choice(Database &db, int iface, int priority);

// Seeds the channels' DNS offers; runs after the LAN is seeded.
void seed_lease_dns(Database &db, const json &fixture);

}  // namespace bmcsim

#endif  // BMCSIM_DNS_LEASES_H
