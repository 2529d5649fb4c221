// Seeding the DNS client, the network services (with the service
// configuration file they publish), the time zone and the dual firmware
// image.

#include "libbmccmd.h"
#include "sim/dns_leases.h"
#include "sim/seed.h"
#include "sim/services_file.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

// Turns fixture JSON into database records and settings through two entry points, seed_dns and
// seed_services. Absent optional keys take defaults, while a bad lease choice, image number or
// server count throws Error. Names, interface, time zone and version texts are cut one byte short
// of their field sizes instead. The services table has to be filled before the configuration file
// is written, because the file is built from that table.
constexpr NamedCode kServiceNames[] = {
    {"web", LIBIPMI_SERVICE_WEB},           {"kvm", LIBIPMI_SERVICE_KVM},
    {"cd-media", LIBIPMI_SERVICE_CD_MEDIA}, {"fd-media", LIBIPMI_SERVICE_FD_MEDIA},
    {"hd-media", LIBIPMI_SERVICE_HD_MEDIA}, {"ssh", LIBIPMI_SERVICE_SSH},
    {"telnet", LIBIPMI_SERVICE_TELNET}};

// Server n: a length byte (4 or 16) and 16 address bytes.
Bytes dns_server(const json &servers, size_t n) {
  Bytes out(17, 0);
  // A slot past the end of the list still gets a well-formed IPv4 record: length 4 and an all-zero
  // address.
  out[0] = 4;
  if (n >= servers.size()) return out;
  std::string address = servers[n].get<std::string>();
  Bytes bytes = address.find(':') == std::string::npos ? ipv4_of(address, "dns.servers")
                                                       : ipv6_of(address, "dns.servers");
  out[0] = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

void seed_dns_records(Database &db, const json &dns) {
  uint8_t iface = static_cast<uint8_t>(number(dns, "dhcp_interface", 0));
  uint8_t priority = static_cast<uint8_t>(number(dns, "dhcp_ip_priority", 1));
  // One interface and priority serve all three sources, so the lease choice is checked only when
  // at least one of them comes from DHCP.
  bool from_dhcp = flag(dns, "servers_from_dhcp", false) || flag(dns, "domain_from_dhcp", false) ||
                   flag(dns, "host_from_dhcp", false);
  if (from_dhcp && !valid_lease_choice(db, iface, priority))
    throw Error("fixture: dns: dhcp_interface names no LAN interface, or dhcp_ip_priority not 1-2");
  put_record(
      db, "dns_setting", 0,
      DNSSetting_T{static_cast<uint8_t>(flag(dns, "servers_from_dhcp", false)), iface, priority});
  // Cutting one byte short keeps a zero terminator in the fixed-size name record below, and the
  // stored length is that of the cut text.
  std::string domain = text(dns, "domain_name").substr(0, LIBIPMI_DNS_DOMAIN_NAME_SIZE - 1);
  put_record(db, "dns_domain_setting", 0,
             DNSDomainSetting_T{static_cast<uint8_t>(flag(dns, "domain_from_dhcp", false)), iface,
                                priority, static_cast<uint8_t>(domain.size())});
  Bytes name(LIBIPMI_DNS_DOMAIN_NAME_SIZE, 0);
  std::copy(domain.begin(), domain.end(), name.begin());
  put_record_bytes(db, "dns_domain_name", 0, name);
  DNSHostSetting_T host{};
  host.HostSetting = flag(dns, "host_from_dhcp", false) ? 1 : 0;
  std::string host_name = text(dns, "host_name").substr(0, LIBIPMI_DNS_HOST_NAME_SIZE - 1);
  host.HostNameLen = static_cast<uint8_t>(host_name.size());
  copy_text(host.HostName, sizeof host.HostName, host_name);
  put_record(db, "dns_host_setting", 0, host);
  // Zero-initialised, so entries beyond the listed flags stay 0; flags after the third are
  // ignored.
  DNSRegister_T reg{};
  const json &flags = dns.value("register", json::array());
  for (size_t i = 0; i < flags.size() && i < 3; ++i)
    reg.RegisterBMC[i] = byte_of(flags[i], "dns.register");
  put_record(db, "dns_register", 0, reg);
  const json &servers = dns.value("servers", json::array());
  if (servers.size() > LIBIPMI_DNS_SERVERS) throw Error("fixture: dns.servers: more than 3");
  // Each slot gets a record, numbered from 1, even when fewer servers are configured.
  for (size_t n = 0; n < LIBIPMI_DNS_SERVERS; ++n)
    put_record_bytes(db, "dns_server", static_cast<int>(n + 1), dns_server(servers, n));
  put_setting(db, "dns_restarts", 0);
}

void seed_dual_image(Database &db, const json &d) {
  long long active = number(d, "active_image", 1);
  long long boot = number(d, "boot_selector", 0);
  long long upload = number(d, "upload_selector", 0);
  if (active < 1 || active > 2 || boot < 0 || boot > 2 || upload < 0 || upload > 2)
    throw Error("fixture: dual_image: images are 1 and 2, selectors 0-2");
  const json &versions = d.value("versions", json::array({"", ""}));
  if (!versions.is_array() || versions.size() != 2)
    throw Error("fixture: dual_image.versions: two texts");
  put_setting(db, "dual_image_supported", flag(d, "supported", false) ? 1 : 0);
  put_setting(db, "dual_image_active", active);
  put_setting(db, "dual_image_boot_selector", boot);
  put_setting(db, "dual_image_upload_selector", upload);
  put_setting(db, "dual_image_reboot_pending", 0);
  // Images count from 1, so versions[0] is stored as dual_image_version_1 and versions[1] as
  // dual_image_version_2.
  for (int i = 0; i < 2; ++i)
    put_setting(db, "dual_image_version_" + std::to_string(i + 1),
                versions[i].get<std::string>().substr(0, LIBIPMI_FW_VERSION_SIZE - 1));
}

}  // namespace

// The "dns" section is required, as at() throws without it. Leases are seeded first because the
// records' lease choice is checked against the same database.
void seed_dns(Database &db, const json &fixture) {
  seed_lease_dns(db, fixture);
  seed_dns_records(db, fixture.at("dns"));
}

// An absent services list adds no rows, yet the file, the time zone and the dual image settings
// are still written.
void seed_services(Database &db, const json &fixture) {
  for (const json &s : fixture.value("services", json::array())) {
    int mask = named_of(s.at("name"), kServiceNames, "services.name");
    // Numbers are masked to their field width rather than refused: max_sessions 300 is stored as
    // 44, and a port of -1 as 4294967295.
    db.run(
        "INSERT INTO services(mask, name, enabled, interface, nonsecure_port, secure_port, "
        "timeout, max_sessions, active_sessions) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        mask, text(s, "name"), flag(s, "enabled", false) ? 1 : 0,
        text(s, "interface", "eth0").substr(0, LIBIPMI_SERVICE_IFNAME_SIZE - 1),
        number(s, "nonsecure_port", 0) & 0xFFFFFFFF, number(s, "secure_port", 0) & 0xFFFFFFFF,
        number(s, "timeout", 0) & 0xFFFFFFFF, number(s, "max_sessions", 0) & 0xFF,
        number(s, "active_sessions", 0) & 0xFF);
  }
  write_service_file(db);
  put_setting(db, "time_zone",
              text(fixture, "time_zone", "GMT+0").substr(0, LIBIPMI_TIME_ZONE_SIZE - 1));
  seed_dual_image(db, fixture.value("dual_image", json::object()));
}

}  // namespace bmcsim
