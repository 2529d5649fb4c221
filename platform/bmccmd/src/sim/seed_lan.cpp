// Seeding the LAN: interfaces, the bond and each channel's addresses, VLAN,
// PHY and the lease its DHCP server offers.

#include <set>

#include "libbmccmd.h"
#include "sim/dhcp.h"
#include "sim/seed.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

constexpr int kEnabled = 3;  // the value an enabling LAN set writes

// An interface name, cut to the library's room.  Names end up in file names
// (the DHCP lease files), so only a safe set of characters is taken.
std::string interface_name(const json &obj, std::string_view fallback) {
  // The cut comes before the check, so the name that is tested is exactly the one stored and used
  // in file names.
  std::string name = text(obj, "name", fallback).substr(0, LIBIPMI_LAN_IFNAME_SIZE - 1);
  if (!safe_interface_name(name))
    throw Error("fixture: lan.interfaces.name: letters, digits, '.', '-', '_' or ':'");
  return name;
}

// Takes a boolean or a raw byte: true or an absent key gives 3, false gives 0, and a number is
// stored as it is, which lets a fixture set up values other than those two.
int enable_of(const json &obj) {
  auto it = obj.find("enabled");
  if (it == obj.end()) return kEnabled;
  if (it->is_boolean()) return it->get<bool>() ? kEnabled : 0;
  return byte_of(*it, "lan.interfaces.enabled");
}

// Shared by configured addresses and DHCP offers; both default to a /64.
long long prefix_of(const json &obj, std::string_view what) {
  long long prefix = number(obj, "prefix", 64);
  if (prefix < 0 || prefix > 128) throw Error("fixture: " + std::string(what) + ": not 0-128");
  return prefix;
}

// An address's kind: as the fixture names it, or link-local for fe80::/10
// and otherwise the kind the channel's address source configures.
std::string kind_of(const json &a, const Bytes &address, bool dhcp) {
  // The address must hold at least two bytes, as both are read here. fe80::/10 fixes the first
  // byte and the top two bits of the second: fe80::1 has 0x80 & 0xC0 = 0x80 and matches, while
  // fec0::1 has 0xC0 and does not.
  std::string kind = text(a, "kind");
  if (kind.empty())
    return address[0] == 0xFE && (address[1] & 0xC0) == 0x80 ? "link-local"
           : dhcp                                            ? "dhcp"
                                                             : "static";
  // A kind the fixture names is checked only against this list, not against the address itself.
  for (const char *known : {"static", "dhcp", "slaac", "link-local"})
    if (kind == known) return kind;
  throw Error("fixture: lan.ipv6.addresses.kind: static, dhcp, slaac or link-local");
}

// Stores a channel's IPv6 addresses in slots numbered from 0 in fixture order.
void seed_ipv6_addresses(Database &db, long long channel, const json &v6) {
  const json &addresses = v6.value("addresses", json::array());
  if (addresses.size() > LIBIPMI_MAX_IPV6_ADDRESSES)
    throw Error("fixture: lan.ipv6.addresses: more than 16");
  // The channel's source decides the kind of addresses that name none.
  bool dhcp =
      named(v6, "source", kIpSourceNames, LIBIPMI_IP_SOURCE_STATIC) == LIBIPMI_IP_SOURCE_DHCP;
  int slot = 0, configured = 0;
  for (const json &a : addresses) {
    Bytes address = ipv6_of(text(a, "address"), "ipv6.addresses");
    std::string kind = kind_of(a, address, dhcp);
    // A channel has at most one configured address; slaac and link-local ones are not counted. So
    // fe80::1 and 2001:db8::1 may stand together, but a second address outside fe80::/10 must name
    // its kind, or it takes the channel's default and is refused here.
    if ((kind == "static" || kind == "dhcp") && ++configured > 1)
      throw Error("fixture: lan.ipv6.addresses: more than one static or leased address");
    db.run("INSERT INTO ipv6_addresses(channel, slot, address, prefix, kind) VALUES(?, ?, ?, ?, ?)",
           channel, slot++, address, prefix_of(a, "lan.ipv6.prefix"), kind);
  }
}

// The lease the channel's DHCP server offers, per family ("dhcp" beside the
// family's settings); a channel without one is on a network without a
// DHCP server.
void seed_offers(Database &db, long long channel, const json &v4, const json &v6) {
  // The server's address is kept as text, so its conversion serves only as a check, while the
  // offered addresses are stored converted.
  if (auto it = v4.find("dhcp"); it != v4.end()) {
    const json &o = *it;
    std::string server = text(o, "server");
    ipv4_of(server, "lan.ipv4.dhcp.server");
    if (server.empty()) throw Error("fixture: lan.ipv4.dhcp.server: missing");
    db.run(
        "INSERT INTO dhcp_offers(channel, family, server, address, netmask, gateway) "
        "VALUES(?, 4, ?, ?, ?, ?)",
        channel, server, ipv4_of(text(o, "address"), "lan.ipv4.dhcp.address"),
        ipv4_of(text(o, "netmask"), "lan.ipv4.dhcp.netmask"),
        ipv4_of(text(o, "gateway"), "lan.ipv4.dhcp.gateway"));
  }
  // An IPv6 offer is stored with a prefix length in place of a netmask, and no gateway is taken
  // from the fixture.
  if (auto it = v6.find("dhcp"); it != v6.end()) {
    const json &o = *it;
    std::string server = text(o, "server");
    ipv6_of(server, "lan.ipv6.dhcp.server");
    if (server.empty()) throw Error("fixture: lan.ipv6.dhcp.server: missing");
    db.run(
        "INSERT INTO dhcp_offers(channel, family, server, address, prefix) VALUES(?, 6, ?, ?, ?)",
        channel, server, ipv6_of(text(o, "address"), "lan.ipv6.dhcp.address"),
        prefix_of(o, "lan.ipv6.dhcp.prefix"));
  }
}

// Writes one channel's row and then the rows that refer to it. Missing sections become empty
// objects, so each setting falls back to its own default: static sources, VLAN off,
// auto-negotiation on, 1000 at full duplex.
void seed_channel(Database &db, const json &c) {
  long long channel = number(c, "channel");
  if (channel < 1 || channel > 15) throw Error("fixture: lan.channels.channel: not 1-15");
  const json &v4 = c.value("ipv4", json::object());
  const json &v6 = c.value("ipv6", json::object());
  const json &vlan = c.value("vlan", json::object());
  const json &phy = c.value("phy", json::object());
  std::string duplex = text(phy, "duplex", "full");
  if (duplex != "full" && duplex != "half") throw Error("fixture: lan.phy.duplex: full or half");
  long long vlan_id = number(vlan, "id", 0);
  // 4095 is reserved by 802.1Q. The id is kept even when the VLAN is disabled.
  if (vlan_id < 0 || vlan_id > 4094) throw Error("fixture: lan.vlan.id: not 0-4094");
  db.run(
      "INSERT INTO lan_channels(channel, mac, ipv4_source, ipv4_address, ipv4_netmask, "
      "ipv4_gateway, ipv6_source, ipv6_gateway, vlan_enabled, vlan_id, vlan_priority, "
      "phy_autoneg, phy_speed, phy_duplex) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      channel, mac_of(text(c, "mac"), "lan.channels.mac"),
      named(v4, "source", kIpSourceNames, LIBIPMI_IP_SOURCE_STATIC),
      ipv4_of(text(v4, "address"), "ipv4.address"), ipv4_of(text(v4, "netmask"), "ipv4.netmask"),
      ipv4_of(text(v4, "gateway"), "ipv4.gateway"),
      named(v6, "source", kIpSourceNames, LIBIPMI_IP_SOURCE_STATIC),
      ipv6_of(text(v6, "gateway"), "ipv6.gateway"), flag(vlan, "enabled", false) ? 1 : 0, vlan_id,
      number(vlan, "priority", 0) & 0x07, flag(phy, "auto_negotiation", true) ? 1 : 0,
      number(phy, "speed", 1000) & 0xFFFF, duplex == "full" ? 1 : 0);
  seed_ipv6_addresses(db, channel, v6);
  seed_offers(db, channel, v4, v6);
}

// Writes the bond twice: as an interface row and as the BondConfig_T record. It must run after the
// plain interfaces are stored, because members are looked up among them.
void seed_bond(Database &db, const json &bond) {
  BondConfig_T config{};
  long long index = number(bond, "index");
  if (index < 0 || index > 7) throw Error("fixture: lan.bond.index: not 0-7");
  config.Enable = flag(bond, "enabled", false) ? 1 : 0;
  config.BondIndex = static_cast<uint8_t>(index);
  config.BondMode = static_cast<uint8_t>(number(bond, "mode", 1));
  // -1 means no member has been seen; the first member's channel becomes the bond's.
  int first_channel = -1;
  for (const json &m : bond.value("members", json::array())) {
    long long member = number_of(m, "lan.bond.members");
    // The is_bond condition keeps a bond from being its own member. Plain interfaces are inserted
    // without that column, so this relies on the table's default for it.
    Statement s =
        db.query("SELECT channel FROM lan_interfaces WHERE idx = ? AND is_bond = 0", member);
    if (!s.step()) throw Error("fixture: lan.bond.members: no interface " + std::to_string(member));
    if (first_channel < 0) first_channel = static_cast<int>(s.integer(0));
    // One bit per member index: members 0 and 1 give 0x03. The lookup has shown the interface
    // exists, so its index is 0-7 and the bit fits the byte.
    config.Slaves = static_cast<uint8_t>(config.Slaves | 1 << member);
  }
  // A disabled bond may have no members; its row then gets channel 0.
  if (config.Enable && first_channel < 0) throw Error("fixture: lan.bond: enabled without members");
  config.MiiInterval = static_cast<uint16_t>(number(bond, "mii_interval", 100));
  config.AutoConfig = flag(bond, "auto_config", true) ? 1 : 0;
  // The interface row is enabled whatever the bond's own flag says; that flag is kept in the
  // record's Enable field.
  db.run("INSERT INTO lan_interfaces(idx, name, channel, enable, is_bond) VALUES(?, ?, ?, ?, 1)",
         index, interface_name(bond, "bond0"), first_channel < 0 ? 0 : first_channel, kEnabled);
  put_record(db, "bond", 0, config);
}

}  // namespace

// The order matters: channels first, since each interface is checked against them, then
// interfaces, since the bond looks up its members there.
void seed_lan(Database &db, const json &fixture) {
  const json &lan = fixture.at("lan");
  for (const json &c : lan.value("channels", json::array())) seed_channel(db, c);
  std::set<long long> indexes;
  for (const json &i : lan.value("interfaces", json::array())) {
    long long index = number(i, "index");
    long long channel = number(i, "channel");
    // insert().second is false for an index already taken, so the one condition refuses both a bad
    // index and a repeated one.
    if (index < 0 || index > 7 || !indexes.insert(index).second)
      throw Error("fixture: lan.interfaces.index: not 0-7, or twice");
    // Checked after the insertion, so the sixth interface is the one refused. The bond is added
    // later and does not count.
    if (indexes.size() > LIBIPMI_MAX_LAN_INTERFACES)
      throw Error("fixture: lan.interfaces: more than 5");
    if (db.integer("SELECT count(*) FROM lan_channels WHERE channel = ?", channel) == 0)
      throw Error("fixture: lan.interfaces.channel: no such channel");
    db.run("INSERT INTO lan_interfaces(idx, name, channel, enable) VALUES(?, ?, ?, ?)", index,
           interface_name(i, ""), channel, enable_of(i));
  }
  if (auto it = lan.find("bond"); it != lan.end()) seed_bond(db, *it);
  // Read back by seed_channels in seed_alerting.cpp, which creates this many rows for each
  // channel; 0 is allowed and gives none.
  long long destinations = number(lan, "destinations_per_channel", LIBIPMI_MAX_LAN_DESTINATIONS);
  if (destinations < 0 || destinations > LIBIPMI_MAX_LAN_DESTINATIONS)
    throw Error("fixture: lan.destinations_per_channel: not 0-15");
  put_setting(db, "lan_destinations", destinations);
}

}  // namespace bmcsim
