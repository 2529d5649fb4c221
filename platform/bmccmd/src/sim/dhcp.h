// The DHCP clients of the simulated BMC's LAN channels.
//
// A channel's fixture may describe the DHCP server of its network and the
// lease it offers: for IPv4 an address, mask and gateway, for IPv6 an
// address and prefix length.  Switching a channel's address source to DHCP
// takes that lease: the IPv4 address, mask and gateway become the lease's
// (all zero on a network without a DHCP server), and the channel's static
// IPv6 address gives way to the leased one.  Switching back to static keeps
// what the channel has: the leased addresses become its static ones.
//
// IPv6 addresses have a kind: "static" (configured), "dhcp" (leased),
// "slaac" (autoconfigured from router advertisements) and "link-local".  A
// channel has at most one configured address, static or leased, and it is
// listed first.
//
// Like the BMC's DHCP clients, the model leaves the server of each lease in
// /tmp/dhcp.<interface> (IPv4) and /tmp/<interface>.dhcpv6 (IPv6) under the
// system root, for each interface that carries the channel (an Ethernet
// interface, or the bond while bonding is on), and removes the file when the
// interface no longer runs DHCP.

#ifndef BMCSIM_DHCP_H
#define BMCSIM_DHCP_H

#include "sim/db.h"

namespace bmcsim {

// ORDER BY terms listing a channel's IPv6 addresses: the configured address
// first, then autoconfigured, then link-local ones, each in slot order.
extern const char kIpv6AddressOrder[];

// Changes a channel's address source (1 static, 2 DHCP) as described above
// and brings the lease files up to date.
void switch_ipv4_source(Database &db, int channel, int source);
void switch_ipv6_source(Database &db, int channel, int source);

// Writes or removes every interface's lease files to match the state.
void sync_lease_files(Database &db);

// An interface name the lease files may be named after: letters, digits,
// '.', '-', '_' and ':' only, and not "." or "..".
bool safe_interface_name(std::string_view name);

}  // namespace bmcsim

#endif  // BMCSIM_DHCP_H
