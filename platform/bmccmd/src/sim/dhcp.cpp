// The DHCP clients of the simulated BMC's LAN channels (see dhcp.h).

#include "sim/dhcp.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"
#include "libbmccmd/lan.h"
#include "sim/state.h"

namespace bmcsim {

// Keeps the LAN channels' addresses and lease files in step with their address sources. A switch
// stores the new source, takes the address in `dhcp_offers` if that source is DHCP, and then
// brings the lease files in line with the stored rows. This sort expression puts slaac addresses
// second to last and link-local ones last, with all other kinds before them, by slot within each
// group.
const char kIpv6AddressOrder[] =
    "CASE kind WHEN 'slaac' THEN 1 WHEN 'link-local' THEN 2 ELSE 0 END, slot";

namespace {

constexpr int kDhcp = LIBIPMI_IP_SOURCE_DHCP;

void take_ipv4_lease(Database &db, int channel) {
  Bytes zero(4, 0);
  Statement offer =
      db.query("SELECT address, netmask, gateway FROM dhcp_offers WHERE channel = ? AND family = 4",
               channel);
  bool leased = offer.step();
  db.run(
      "UPDATE lan_channels SET ipv4_address = ?, ipv4_netmask = ?, ipv4_gateway = ? "
      "WHERE channel = ?",
      leased ? offer.blob(0) : zero, leased ? offer.blob(1) : zero, leased ? offer.blob(2) : zero,
      channel);
}

void take_ipv6_lease(Database &db, int channel) {
  // Slaac and link-local addresses stay. The delete comes before the offer is looked up, so a
  // channel without an offer loses its static addresses as well.
  db.run("DELETE FROM ipv6_addresses WHERE channel = ? AND kind IN ('static', 'dhcp')", channel);
  Statement offer =
      db.query("SELECT address, prefix FROM dhcp_offers WHERE channel = ? AND family = 6", channel);
  if (!offer.step()) return;
  // The new slot is one above the highest left: slots 0 and 2 give 3, and an empty channel gives 0
  // through the -1.
  db.run(
      "INSERT INTO ipv6_addresses(channel, slot, address, prefix, kind) "
      "VALUES(?, (SELECT coalesce(max(slot), -1) + 1 FROM ipv6_addresses WHERE channel = ?), ?, "
      "?, 'dhcp')",
      channel, channel, offer.blob(0), offer.integer(1));
}

// The server of the channel's lease when the channel runs DHCP for that
// family and its network has a server; "" otherwise.
std::string lease_server(Database &db, int channel, int family) {
  // A column name cannot be bound as a parameter, so it is joined into the SQL, chosen from two
  // fixed strings.
  const char *column = family == 4 ? "ipv4_source" : "ipv6_source";
  Statement source =
      db.query("SELECT " + std::string(column) + " FROM lan_channels WHERE channel = ?", channel);
  if (!source.step() || source.integer(0) != kDhcp) return "";
  Statement offer =
      db.query("SELECT server FROM dhcp_offers WHERE channel = ? AND family = ?", channel, family);
  return offer.step() ? offer.text(0) : "";
}

// A DHCP client that cannot write its lease file goes on without it, as the
// BMC's does.
void write_lease_file(const std::string &path, const std::string &server) {
  if (server.empty()) {
    // A leftover file would still name a server for a lease that is gone.
    std::remove(path.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  bmc::write_file(path, server + "\n");
}

}  // namespace

void switch_ipv4_source(Database &db, int channel, int source) {
  // Stored first because sync_lease_files reads the source back from the table. Leaving DHCP keeps
  // the leased address in place.
  db.run("UPDATE lan_channels SET ipv4_source = ? WHERE channel = ?", source, channel);
  if (source == kDhcp) take_ipv4_lease(db, channel);
  sync_lease_files(db);
}

void switch_ipv6_source(Database &db, int channel, int source) {
  db.run("UPDATE lan_channels SET ipv6_source = ? WHERE channel = ?", source, channel);
  if (source == kDhcp)
    take_ipv6_lease(db, channel);
  else
    db.run("UPDATE ipv6_addresses SET kind = 'static' WHERE channel = ? AND kind = 'dhcp'",
           channel);
  sync_lease_files(db);
}

void sync_lease_files(Database &db) {
  if (bmc_sysroot()[0] == '\0') return;  // never the machine's own /tmp
  BondConfig_T bond{};
  bool bonded = get_record(db, "bond", 0, &bond) && bond.Enable;
  // Goes through all interfaces, not just those of the switched channel.
  for (Statement s = db.query("SELECT name, channel, is_bond FROM lan_interfaces"); s.step();) {
    std::string name = s.text(0);
    if (!safe_interface_name(name)) continue;
    int channel = static_cast<int>(s.integer(1));
    // A bond interface carries leases only while bonding is enabled; otherwise its empty server
    // name removes both files.
    bool carrier = s.integer(2) == 0 || bonded;
    write_lease_file(bmc::rooted("/tmp/dhcp." + name), carrier ? lease_server(db, channel, 4) : "");
    write_lease_file(bmc::rooted("/tmp/" + name + ".dhcpv6"),
                     carrier ? lease_server(db, channel, 6) : "");
  }
}

// Names become part of file paths, so a slash, which could lead into another directory, is
// refused, while "eth0:1" and "bond0.5" pass.
bool safe_interface_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
        c != ':')
      return false;
  return true;
}

}  // namespace bmcsim
