// The BMC's DNS client settings, kept as the records' bytes, the three
// server addresses, the domain name in four 64-byte blocks, and the restart
// that applies them (counted, so a caller's restart can be seen).
//
// What the settings take from DHCP is read from the LAN model's leases
// (sim/dns_leases.h) at each get: with the DNS setting's DHCP byte set the
// servers are the leases'; with the domain setting's, the domain name and
// its length are; with the host setting's, the host name is, when a lease
// gives one.  A set keeps what it is given, so a get of a setting record
// returns it as written apart from those values.  A setting that takes its
// values from DHCP must name an existing interface and priority 1 or 2.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "sim/dns_leases.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

using bmcsim::kDnsServerRecord;

template <class Record>
Record stored(Database &db, const char *kind) {
  Record r{};
  if (!bmcsim::get_record(db, kind, 0, &r)) throw bmcsim::Error("missing DNS record");
  return r;
}

template <class Record>
int get(const char *command, const char *kind, IPMISession *session, Record *out, int timeout) {
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!present(out)) return LIBIPMI_E_FAILED;
    *out = stored<Record>(db, kind);
    return 0;
  });
}

template <class Record>
int set(const char *command, const char *kind, IPMISession *session, const Record *in,
        int timeout) {
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!present(in)) return LIBIPMI_E_FAILED;
    if constexpr (requires { in->DHCPInterface; })
      if (in->DHCPEnable && !bmcsim::valid_lease_choice(db, in->DHCPInterface, in->DHCPIPPriority))
        return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::put_record(db, kind, 0, *in);
    return 0;
  });
}

// The first non-empty name the leases give, "" when none does.
template <class Setting>
std::string lease_name(Database &db, const Setting &choice, std::string bmcsim::LeaseDns::*field) {
  for (const auto &lease : bmcsim::lease_dns(db, choice.DHCPInterface, choice.DHCPIPPriority))
    if (!(lease.*field).empty()) return lease.*field;
  return "";
}

std::string lease_domain(Database &db) {
  return lease_name(db, stored<DNSDomainSetting_T>(db, "dns_domain_setting"),
                    &bmcsim::LeaseDns::domain_name);
}

// Server `index` (1-3) as the DNS client uses it: the explicit one, or the
// leases' servers in order, an empty IPv4 record past their end.
bmcsim::Bytes server(Database &db, int index) {
  auto setting = stored<DNSSetting_T>(db, "dns_setting");
  if (!setting.DHCPEnable) return bmcsim::get_record_bytes(db, "dns_server", index);
  std::vector<bmcsim::Bytes> servers;
  for (auto &lease : bmcsim::lease_dns(db, setting.DHCPInterface, setting.DHCPIPPriority))
    servers.insert(servers.end(), lease.servers.begin(), lease.servers.end());
  if (static_cast<std::size_t>(index) <= servers.size()) return servers[index - 1];
  bmcsim::Bytes none(kDnsServerRecord, 0);
  none[0] = 4;
  return none;
}

// The 256-byte domain name the DNS client uses.
bmcsim::Bytes domain_name(Database &db) {
  if (!stored<DNSDomainSetting_T>(db, "dns_domain_setting").DHCPEnable)
    return bmcsim::get_record_bytes(db, "dns_domain_name", 0);
  std::string name = lease_domain(db);
  bmcsim::Bytes bytes(LIBIPMI_DNS_DOMAIN_NAME_SIZE, 0);
  std::memcpy(bytes.data(), name.data(), std::min(name.size(), bytes.size() - 1));
  return bytes;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_ZOQGetDNSSetting(IPMISession *session, DNSSetting_T *setting, int timeout) {
  return get(__func__, "dns_setting", session, setting, timeout);
}
int LIBIPMI_HL_ZOQSetDNSSetting(IPMISession *session, const DNSSetting_T *setting, int timeout) {
  return set(__func__, "dns_setting", session, setting, timeout);
}
int LIBIPMI_HL_ZOQGetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting,
                                      int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(setting)) return LIBIPMI_E_FAILED;
    auto domain = stored<DNSDomainSetting_T>(db, "dns_domain_setting");
    if (domain.DHCPEnable)
      domain.DomainNameLen =
          static_cast<uint8_t>(std::min<std::size_t>(lease_domain(db).size(), 255));
    *setting = domain;
    return 0;
  });
}
int LIBIPMI_HL_ZOQSetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting,
                                      int timeout) {
  return set(__func__, "dns_domain_setting", session, setting, timeout);
}
int LIBIPMI_HL_ZOQGetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(setting)) return LIBIPMI_E_FAILED;
    auto host = stored<DNSHostSetting_T>(db, "dns_host_setting");
    std::string leased = host.HostSetting ? lease_name(db, stored<DNSSetting_T>(db, "dns_setting"),
                                                       &bmcsim::LeaseDns::host_name)
                                          : "";
    if (!leased.empty()) {
      bmcsim::copy_text(host.HostName, sizeof host.HostName, leased);
      host.HostNameLen = static_cast<uint8_t>(std::strlen(host.HostName));
    }
    *setting = host;
    return 0;
  });
}

int LIBIPMI_HL_ZOQSetDNSHostSetting(IPMISession *session, const DNSHostSetting_T *setting,
                                    int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(setting)) return LIBIPMI_E_FAILED;
    if (setting->HostNameLen >= LIBIPMI_DNS_HOST_NAME_SIZE) return int{IPMI_CC_INVALID_DATA_FIELD};
    DNSHostSetting_T kept = *setting;
    kept.HostName[LIBIPMI_DNS_HOST_NAME_SIZE - 1] = '\0';
    bmcsim::put_record(db, "dns_host_setting", 0, kept);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDNSRegister(IPMISession *session, DNSRegister_T *reg, int timeout) {
  return get(__func__, "dns_register", session, reg, timeout);
}
int LIBIPMI_HL_ZOQSetDNSRegister(IPMISession *session, const DNSRegister_T *reg, int timeout) {
  return set(__func__, "dns_register", session, reg, timeout);
}

int LIBIPMI_HL_ZOQGetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address,
                                  uint8_t *length, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address, length)) return LIBIPMI_E_FAILED;
    if (index < 1 || index > LIBIPMI_DNS_SERVERS) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes record = server(db, index);
    if (record.size() != kDnsServerRecord) throw bmcsim::Error("missing DNS server");
    *length = record[0];
    std::memcpy(address, record.data() + 1, 16);
    return 0;
  });
}

int LIBIPMI_HL_ZOQSetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                                  uint8_t length, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    if (index < 1 || index > LIBIPMI_DNS_SERVERS || (length != 4 && length != 16))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes record(kDnsServerRecord, 0);
    record[0] = length;
    std::memcpy(record.data() + 1, address, length);
    bmcsim::put_record_bytes(db, "dns_server", index, record);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDNSDomainName(IPMISession *session, uint8_t block, char *name, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(name)) return LIBIPMI_E_FAILED;
    if (block < 1 || block > LIBIPMI_DNS_DOMAIN_BLOCKS) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes domain = domain_name(db);
    if (domain.size() != LIBIPMI_DNS_DOMAIN_NAME_SIZE) throw bmcsim::Error("missing domain name");
    std::memcpy(name, domain.data() + (block - 1) * LIBIPMI_DNS_DOMAIN_BLOCK_SIZE,
                LIBIPMI_DNS_DOMAIN_BLOCK_SIZE);
    return 0;
  });
}

int LIBIPMI_HL_ZOQSetDNSDomainName(IPMISession *session, uint8_t block, const char *name,
                                   int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(name)) return LIBIPMI_E_FAILED;
    if (block < 1 || block > LIBIPMI_DNS_DOMAIN_BLOCKS) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes domain = bmcsim::get_record_bytes(db, "dns_domain_name", 0);
    if (domain.size() != LIBIPMI_DNS_DOMAIN_NAME_SIZE) throw bmcsim::Error("missing domain name");
    std::memcpy(domain.data() + (block - 1) * LIBIPMI_DNS_DOMAIN_BLOCK_SIZE, name,
                LIBIPMI_DNS_DOMAIN_BLOCK_SIZE);
    domain.back() = 0;  // the name always ends within its 256 bytes
    bmcsim::put_record_bytes(db, "dns_domain_name", 0, domain);
    return 0;
  });
}

int LIBIPMI_HL_ZOQSetDNSRestart(IPMISession *session, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    bmcsim::put_setting(db, "dns_restarts", bmcsim::setting(db, "dns_restarts") + 1);
    return 0;
  });
}
