// The BMC's DNS client settings, kept as the records' bytes, the three
// server addresses, the domain name in four 64-byte blocks, and the restart
// that applies them (counted, so a caller's restart can be seen).

#include <cstring>

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

template <class Record>
int get(const char *command, const char *kind, IPMISession *session, Record *out, int timeout) {
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!present(out)) return LIBIPMI_E_FAILED;
    if (!bmcsim::get_record(db, kind, 0, out)) throw bmcsim::Error("missing DNS record");
    return 0;
  });
}

template <class Record>
int set(const char *command, const char *kind, IPMISession *session, const Record *in,
        int timeout) {
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!present(in)) return LIBIPMI_E_FAILED;
    bmcsim::put_record(db, kind, 0, *in);
    return 0;
  });
}

constexpr size_t kServerRecord = 17;  // length byte and 16 address bytes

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
  return get(__func__, "dns_domain_setting", session, setting, timeout);
}
int LIBIPMI_HL_ZOQSetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting,
                                      int timeout) {
  return set(__func__, "dns_domain_setting", session, setting, timeout);
}
int LIBIPMI_HL_ZOQGetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting, int timeout) {
  return get(__func__, "dns_host_setting", session, setting, timeout);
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
    bmcsim::Bytes server = bmcsim::get_record_bytes(db, "dns_server", index);
    if (server.size() != kServerRecord) throw bmcsim::Error("missing DNS server");
    *length = server[0];
    std::memcpy(address, server.data() + 1, 16);
    return 0;
  });
}

int LIBIPMI_HL_ZOQSetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                                  uint8_t length, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    if (index < 1 || index > LIBIPMI_DNS_SERVERS || (length != 4 && length != 16))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes server(kServerRecord, 0);
    server[0] = length;
    std::memcpy(server.data() + 1, address, length);
    bmcsim::put_record_bytes(db, "dns_server", index, server);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDNSDomainName(IPMISession *session, uint8_t block, char *name, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(name)) return LIBIPMI_E_FAILED;
    if (block < 1 || block > LIBIPMI_DNS_DOMAIN_BLOCKS) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes domain = bmcsim::get_record_bytes(db, "dns_domain_name", 0);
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
