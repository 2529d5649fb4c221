// What the DHCP leases of the LAN model hand the DNS client (see
// dns_leases.h).

#include "sim/dns_leases.h"

#include <algorithm>

#include "libbmccmd/lan.h"

namespace bmcsim {
namespace {

// The servers of one offer, each as a DNS server record of the family.
Bytes offer_servers(const json &dhcp, int family, std::string_view what) {
  // A missing "dns_servers" reads as an empty list and gives an empty blob. An entry that is
  // present but not a list is refused, and the length is checked before any address is read.
  const json &servers = dhcp.value("dns_servers", json::array());
  if (!servers.is_array()) throw Error("fixture: " + std::string(what) + ": not a list");
  if (servers.size() > kDnsLeaseServers)
    throw Error("fixture: " + std::string(what) + ": more than 3");
  Bytes out;
  for (const json &server : servers) {
    // The empty text has to be refused here because ipv4_of and ipv6_of accept it and would return
    // an all-zero address, which would be stored as a server.
    if (!server.is_string() || server.get<std::string>().empty())
      throw Error("fixture: " + std::string(what) + ": not an address");
    Bytes address = family == 4 ? ipv4_of(server.get<std::string>(), what)
                                : ipv6_of(server.get<std::string>(), what);
    Bytes record(kDnsServerRecord, 0);
    record[0] = static_cast<uint8_t>(address.size());
    std::copy(address.begin(), address.end(), record.begin() + 1);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// The limit counts bytes, not characters. A missing key gives an empty name, and a value that is
// not text is refused by text().
std::string offer_name(const json &dhcp, const char *key, std::size_t max, std::string_view what) {
  std::string name = text(dhcp, key);
  if (name.size() > max)
    throw Error("fixture: " + std::string(what) + ": longer than " + std::to_string(max));
  return name;
}

// Without a "dhcp" entry no row is written, so the join in lease_dns finds no offer for this
// family. The insert is a plain one: a second offer for the same channel and family breaks the
// table's primary key and fails.
void seed_offer(Database &db, long long channel, int family, const json &settings) {
  auto it = settings.find("dhcp");
  if (it == settings.end()) return;
  const std::string where = "lan." + std::string(family == 4 ? "ipv4" : "ipv6") + ".dhcp.";
  db.run(
      "INSERT INTO dhcp_dns(channel, family, servers, domain_name, host_name) "
      "VALUES(?, ?, ?, ?, ?)",
      channel, family, offer_servers(*it, family, where + "dns_servers"),
      offer_name(*it, "domain_name", kDnsDomainNameMax, where + "domain_name"),
      offer_name(*it, "host_name", kDnsHostNameMax, where + "host_name"));
}

}  // namespace

// Each family is asked for separately, so the result holds zero, one or two leases and the caller
// reads them in order of preference. The channel's address source is tested at query time, not
// when the offer is seeded, which is why switching a channel to static and back needs no change to
// dhcp_dns.
std::vector<LeaseDns> lease_dns(Database &db, int iface, int priority) {
  std::vector<LeaseDns> out;
  const int order[2] = {priority == 2 ? 6 : 4, priority == 2 ? 4 : 6};
  for (int family : order) {
    Statement offer = db.query(
        "SELECT d.servers, d.domain_name, d.host_name FROM lan_interfaces i "
        "JOIN lan_channels c ON c.channel = i.channel "
        "JOIN dhcp_dns d ON d.channel = i.channel AND d.family = ? "
        "WHERE i.idx = ? AND (CASE ? WHEN 4 THEN c.ipv4_source ELSE c.ipv6_source END) = ?",
        family, iface, family, LIBIPMI_IP_SOURCE_DHCP);
    if (!offer.step()) continue;
    LeaseDns lease;
    Bytes servers = offer.blob(0);
    // Cuts the blob into whole records: 34 bytes give two servers, and an empty blob gives none.
    for (std::size_t at = 0; at + kDnsServerRecord <= servers.size(); at += kDnsServerRecord)
      lease.servers.emplace_back(servers.begin() + at, servers.begin() + at + kDnsServerRecord);
    lease.domain_name = offer.text(1);
    lease.host_name = offer.text(2);
    out.push_back(std::move(lease));
  }
  return out;
}

bool valid_lease_choice(Database &db, int iface, int priority) {
  return (priority == 1 || priority == 2) &&
         db.integer("SELECT count(*) FROM lan_interfaces WHERE idx = ?", iface) > 0;
}

void seed_lease_dns(Database &db, const json &fixture) {
  const json &lan = fixture.value("lan", json::object());
  for (const json &c : lan.value("channels", json::array())) {
    // The channel number is required, and number() throws without it. A channel with no "ipv4" or
    // "ipv6" section passes an empty object on and gets no offer.
    long long channel = number(c, "channel");
    seed_offer(db, channel, 4, c.value("ipv4", json::object()));
    seed_offer(db, channel, 6, c.value("ipv6", json::object()));
  }
}

}  // namespace bmcsim
