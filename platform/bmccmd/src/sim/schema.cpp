// The tables of the simulated BMC's state database.
//
// Collections that commands address by number (users, sensors, LAN
// interfaces and channels, destinations, services) are tables with one row
// each; the fixed-layout records the commands exchange whole (boot flags,
// PEF entries, alert policies, bond configuration, DNS records) are kept as
// the bytes of that layout in `records`, so what a set writes a get returns
// byte for byte.  Single values live in `settings`.

#include "sim/schema.h"

namespace bmcsim {

// The statements have no IF NOT EXISTS, so they need a database without these tables. CHECK(id =
// 1) holds device and chassis to one row each. No foreign keys are declared: code that adds or
// removes a channel or user must keep the dependent rows in step. The key (channel, family) gives
// lease_dns at most one offer per family. In calls, seq is the rowid, which is how log_call can
// read it from sqlite3_last_insert_rowid. Sessions use AUTOINCREMENT, so a closed session's number
// is not given out again. A NULL in faults.remaining means no limit.
const char kSchemaSql[] = R"sql(
CREATE TABLE settings(name TEXT PRIMARY KEY, value NOT NULL);
CREATE TABLE records(kind TEXT NOT NULL, number INTEGER NOT NULL, bytes BLOB NOT NULL,
                     PRIMARY KEY(kind, number));

CREATE TABLE device(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  device_id INTEGER NOT NULL, device_revision INTEGER NOT NULL,
  firmware_major INTEGER NOT NULL, firmware_minor INTEGER NOT NULL,
  ipmi_version INTEGER NOT NULL, device_support INTEGER NOT NULL,
  manufacturer_id INTEGER NOT NULL, product_id INTEGER NOT NULL, aux_revision BLOB NOT NULL);

CREATE TABLE chassis(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  power_on INTEGER NOT NULL, restore_policy INTEGER NOT NULL,
  last_power_event INTEGER NOT NULL, misc_state INTEGER NOT NULL, front_panel INTEGER NOT NULL,
  power_cycles INTEGER NOT NULL DEFAULT 0, hard_resets INTEGER NOT NULL DEFAULT 0,
  diag_interrupts INTEGER NOT NULL DEFAULT 0);

CREATE TABLE fru(id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);

CREATE TABLE users(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL DEFAULT '', enabled INTEGER NOT NULL DEFAULT 0,
  email TEXT NOT NULL DEFAULT '');
CREATE TABLE user_access(
  user_id INTEGER NOT NULL, channel INTEGER NOT NULL, privilege INTEGER NOT NULL,
  callin INTEGER NOT NULL DEFAULT 1, link_auth INTEGER NOT NULL DEFAULT 1,
  ipmi_messaging INTEGER NOT NULL DEFAULT 1, PRIMARY KEY(user_id, channel));

CREATE TABLE sessions(
  id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, privilege INTEGER NOT NULL,
  pid INTEGER NOT NULL, opened INTEGER NOT NULL, used INTEGER NOT NULL);

CREATE TABLE sel(record_id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);

CREATE TABLE sensors(
  number INTEGER PRIMARY KEY, name TEXT NOT NULL,
  sensor_type INTEGER NOT NULL, reading_type INTEGER NOT NULL, unit INTEGER NOT NULL,
  entity_id INTEGER NOT NULL, entity_instance INTEGER NOT NULL,
  m INTEGER NOT NULL, b INTEGER NOT NULL, k1 INTEGER NOT NULL, k2 INTEGER NOT NULL,
  nominal REAL NOT NULL, variation REAL NOT NULL, value REAL NOT NULL,
  lnr REAL, lc REAL, lnc REAL, unc REAL, uc REAL, unr REAL,
  states INTEGER NOT NULL, available INTEGER NOT NULL);
CREATE TABLE sdr(record_id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);

CREATE TABLE lan_interfaces(
  idx INTEGER PRIMARY KEY, name TEXT NOT NULL, channel INTEGER NOT NULL,
  enable INTEGER NOT NULL, is_bond INTEGER NOT NULL DEFAULT 0);
CREATE TABLE lan_channels(
  channel INTEGER PRIMARY KEY, mac BLOB NOT NULL,
  ipv4_source INTEGER NOT NULL, ipv4_address BLOB NOT NULL, ipv4_netmask BLOB NOT NULL,
  ipv4_gateway BLOB NOT NULL, ipv6_source INTEGER NOT NULL, ipv6_gateway BLOB NOT NULL,
  vlan_enabled INTEGER NOT NULL, vlan_id INTEGER NOT NULL, vlan_priority INTEGER NOT NULL,
  phy_autoneg INTEGER NOT NULL, phy_speed INTEGER NOT NULL, phy_duplex INTEGER NOT NULL);
CREATE TABLE ipv6_addresses(
  channel INTEGER NOT NULL, slot INTEGER NOT NULL, address BLOB NOT NULL,
  prefix INTEGER NOT NULL,
  kind TEXT NOT NULL DEFAULT 'static' CHECK(kind IN ('static', 'dhcp', 'slaac', 'link-local')),
  PRIMARY KEY(channel, slot));
CREATE TABLE dhcp_offers(
  channel INTEGER NOT NULL, family INTEGER NOT NULL CHECK(family IN (4, 6)),
  server TEXT NOT NULL, address BLOB NOT NULL, netmask BLOB, gateway BLOB, prefix INTEGER,
  PRIMARY KEY(channel, family));
-- What a lease hands the DNS client: servers as 17-byte DNS server records
-- one after the other (NULL for none), and the names as given.
CREATE TABLE dhcp_dns(
  channel INTEGER NOT NULL, family INTEGER NOT NULL CHECK(family IN (4, 6)),
  servers BLOB, domain_name TEXT NOT NULL, host_name TEXT NOT NULL,
  PRIMARY KEY(channel, family));

CREATE TABLE lan_destinations(
  channel INTEGER NOT NULL, idx INTEGER NOT NULL,
  type INTEGER NOT NULL DEFAULT 0, ack_timeout INTEGER NOT NULL DEFAULT 3,
  retries INTEGER NOT NULL DEFAULT 3, gateway_selector INTEGER NOT NULL DEFAULT 0,
  ipv4 BLOB NOT NULL DEFAULT x'00000000', mac BLOB NOT NULL DEFAULT x'000000000000',
  ipv6 BLOB NOT NULL DEFAULT x'00000000000000000000000000000000',
  email_user INTEGER NOT NULL DEFAULT 0, email_subject TEXT NOT NULL DEFAULT '',
  email_message TEXT NOT NULL DEFAULT '', PRIMARY KEY(channel, idx));

CREATE TABLE smtp(
  channel INTEGER NOT NULL, server INTEGER NOT NULL CHECK(server IN (1, 2)),
  enabled INTEGER NOT NULL, ipv4 TEXT NOT NULL, ipv6 TEXT NOT NULL,
  user_name TEXT NOT NULL, password TEXT NOT NULL, sender TEXT NOT NULL,
  host_name TEXT NOT NULL, authenticate INTEGER NOT NULL, port INTEGER NOT NULL,
  PRIMARY KEY(channel, server));

CREATE TABLE services(
  mask INTEGER PRIMARY KEY, name TEXT NOT NULL, enabled INTEGER NOT NULL,
  interface TEXT NOT NULL, nonsecure_port INTEGER NOT NULL, secure_port INTEGER NOT NULL,
  timeout INTEGER NOT NULL, max_sessions INTEGER NOT NULL, active_sessions INTEGER NOT NULL);

CREATE TABLE faults(
  command TEXT PRIMARY KEY, mode TEXT NOT NULL CHECK(mode IN ('fail', 'cc', 'timeout')),
  value INTEGER NOT NULL, remaining INTEGER);
CREATE TABLE calls(seq INTEGER PRIMARY KEY, command TEXT NOT NULL,
                   result INTEGER NOT NULL, pid INTEGER NOT NULL);
)sql";

}  // namespace bmcsim
