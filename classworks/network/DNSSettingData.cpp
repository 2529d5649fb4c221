// CIM_DNSSettingData: the BMC's DNS client settings as one instance, read
// live through the DNS hooks: the servers it uses (up to three, 0.0.0.0 and
// :: left out; one empty text when there is none), its host and domain
// names, the DHCP options it takes settings with and whether it registers
// the BMC's address.
//
// ModifyInstance checks every changed value before it writes anything,
// then applies servers, domain name and host name in that order and
// restarts the DNS client.  New servers replace the current ones from the
// first on; only the first two are written, as IPv4 addresses, and two
// empty entries hand the servers to DHCP.  Departures, each to keep a
// change from writing what the client did not ask for: an InstanceID that
// names no instance is "not found" rather than a success; more servers
// than the four entries the record holds, and names longer than the 63
// characters the record shows back, are refused; and a current IPv6 server kept in the second place
// is written back as it is rather than as 0.0.0.0.  A register record that cannot be read fails the
// enumeration like every other read, rather than answering no instance as a success.

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "DnsClient.h"
#include "NetworkRecords.h"
#include "hookgate.h"

struct DNSSettingDataRecord {
  char InstanceID[64];
  uint16_t AddressOrigin;
  char RequestedHostname[64];
  char ElementName[64];
  char *DNSServerAddresses[4];  // owned texts, NULL-ended
  char DomainName[64];
  int32_t DHCPOptionsToUse[4];  // -1-ended
  bool RegisterThisConnectionsAddress;
};

namespace {

using R = DNSSettingDataRecord;
namespace dns = net::dns;

constexpr const char *kServers = "DNSServerAddresses";
constexpr const char *kHostname = "RequestedHostname";
constexpr const char *kDomain = "DomainName";
constexpr const char *kSettable[] = {kServers, kHostname, kDomain};
constexpr const char *kFailed = "Modify Instance Failed";
constexpr std::size_t kServerSlots = dns::kServerIndexes;  // what the record shows
// What a modification may list: the entries the record holds.
constexpr std::size_t kServerEntries = std::extent_v<decltype(R::DNSServerAddresses)>;

// The servers the client uses, in index order, as texts.
bool read_servers(IPMISession *s, std::vector<std::string> *servers) {
  for (uint8_t index = 1; index <= dns::kServerIndexes; ++index) {
    char text[64];
    int version = 0;
    if (!dns::read_server(s, index, text, &version)) return false;
    if (text[0] != '\0') servers->push_back(text);
  }
  return true;
}

// The client's settings as read: the fill's source.
struct Settings {
  std::vector<std::string> servers;
  dns::Client client;
};

void fill_settings(R *r, const void *source) {
  if (!source) return;
  const Settings &c = *static_cast<const Settings *>(source);
  r->AddressOrigin = 2;
  cw::copy_text(r->ElementName, "Enabled Domain Name Server settings for Single IP Endpoint");
  cw::copy_text(r->RequestedHostname, c.client.host);
  cw::copy_text(r->DomainName, c.client.domain);
  dns::dhcp_options(c.client, r->DHCPOptionsToUse);
  r->RegisterThisConnectionsAddress = c.client.registered;
  cw::free_texts(r->DNSServerAddresses);
  for (std::size_t i = 0; i < c.servers.size() && i < kServerSlots; ++i)
    if (!(r->DNSServerAddresses[i] = dns::owned_text(c.servers[i].c_str()))) break;
}

int enumerate_settings(R **array, int *count, int keys_only) {
  cw::Session session;
  Settings c;
  if (!session.open()) return -1;
  IPMISession *s = session.get();
  if (!read_servers(s, &c.servers) || !dns::read_client(s, &c.client, true)) return -1;
  R *r = cw::append_records(array, count);
  if (!r) return -1;
  std::snprintf(r->InstanceID, sizeof r->InstanceID, "%s%d", "DNSSettingData", 1);
  cw::clear_list(r->DHCPOptionsToUse);
  if (keys_only) return 0;
  fill_settings(r, &c);
  return c.servers.empty() || r->DNSServerAddresses[c.servers.size() - 1] ? 0 : -1;
}

void release_settings(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) cw::free_texts((*array)[i].DNSServerAddresses);
  cw::free_records(array, count);
}

// The servers, or one empty text when there is none.
bool publish_servers(const CMPIBroker *b, const CMPIInstance *inst, const char *name, const R &r) {
  char empty[] = "";
  char *none[] = {empty, nullptr};
  CMPIArray *array =
      PH_Dup_variable_string_Array(b, r.DNSServerAddresses[0] ? r.DNSServerAddresses : none);
  if (!array) return false;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

// ---- ModifyInstance ----------------------------------------------------------

// The settings a modification asks for, checked, over the current ones.
struct Wanted {
  std::vector<std::string> servers;
  std::string host, domain;
  bool servers_changed = false, host_changed = false, domain_changed = false;
};

// Checks each changed value and takes it; the refusal's message, or nullptr.
const char *take_changes(const DefaultList &changed, Wanted *w) {
  for (int i = 0; i < changed.count && i < DEFAULT_LIST_MAX; ++i) {
    const DefaultEntry &e = changed.entries[i];
    if (std::strcmp(e.name, kServers) == 0) {
      dns::TextList list = dns::text_list(e.value);
      if (!list.is_list || list.items.size() > kServerEntries)
        return "DNSServerAddresses Parameter is Invalid";
      if (list.items.empty()) return "DNSServerAddresses Parameter is NULL";
      for (std::size_t k = 0; k < list.items.size(); ++k) {
        std::string server = list.items[k].value_or("0.0.0.0");
        if (!server.empty() && IsValidIP(server.c_str()) != 0)
          return "DNSServerAddresses Parameter is Invalid";
        if (k < w->servers.size())
          w->servers[k] = server;
        else
          w->servers.push_back(server);
      }
      w->servers_changed = true;
    } else if (std::strcmp(e.name, kHostname) == 0) {
      dns::TextValue v = dns::text_value(e.value);
      if (!v.is_text || v.text.size() > dns::kNameMax) return "Hostname Parameter is Invalid";
      if (IsValidHostname(v.text.c_str(), static_cast<int>(v.text.size())) != 0)
        return "Hostname can contain only alpha, numerics, hyphen and underscore";
      w->host = v.text;
      w->host_changed = true;
    } else if (std::strcmp(e.name, kDomain) == 0) {
      dns::TextValue v = dns::text_value(e.value);
      if (!v.is_text || v.text.size() > dns::kNameMax) return "DomainName Parameter is Invalid";
      w->domain = v.text;
      w->domain_changed = true;
    }
  }
  return nullptr;
}

// Writes server index (1 or 2): an IPv4 entry, an IPv6 server kept from the
// current ones as it is, anything else (empty) as 0.0.0.0.
bool write_server(IPMISession *s, uint8_t index, const std::string &entry) {
  uint8_t address[16] = {};
  if (entry.find(':') != std::string::npos && inet_pton(AF_INET6, entry.c_str(), address) == 1)
    return CIM_SetDNSIPAddress(s, index, address, 16) == 0;
  if (IsValidIP(entry.c_str()) != 0 || PH_ConvertStrToIP(entry.c_str(), address) != 0)
    std::memset(address, 0, 4);
  return CIM_SetDNSIPAddress(s, index, address, 4) == 0;
}

// Applies the servers: 1 done, 0 refused (both zero), -1 a hook failed.
int apply_servers(IPMISession *s, const std::vector<std::string> &servers) {
  DNSSetting_T setting{};
  if (CIM_GetDNSSetting(s, &setting) != 0) return -1;
  std::string first = servers.size() > 0 ? servers[0] : "0.0.0.0";
  std::string second = servers.size() > 1 ? servers[1] : "0.0.0.0";
  if (first == "0.0.0.0" && second == "0.0.0.0") return 0;
  if (first.empty() && second.empty()) {
    setting.DHCPEnable = 1;
    setting.DHCPIPPriority = 1;
    return CIM_SetDNSSetting(s, &setting) == 0 ? 1 : -1;
  }
  setting = DNSSetting_T{};
  return CIM_SetDNSSetting(s, &setting) == 0 && write_server(s, 1, first) &&
                 write_server(s, 2, second)
             ? 1
             : -1;
}

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *inst, const char **properties,
                  const CMPIResult *) {
  const CMPIInstance *current = dns::current_instance(b, ctx, op, properties);
  const char *id = dns::instance_id(b, op);
  R *records = nullptr;
  int count = 0;
  int rc = id ? enumerate_settings(&records, &count, 0) : -1;
  Wanted w;
  bool found = false;
  for (int i = 0; rc == 0 && i < count && !found; ++i) {
    if (std::strcmp(records[i].InstanceID, id) != 0) continue;
    found = true;
    for (char *server : records[i].DNSServerAddresses)
      if (server) w.servers.emplace_back(server);
    w.host = records[i].RequestedHostname;
    w.domain = records[i].DomainName;
  }
  release_settings(&records, count);
  if (rc != 0) return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  if (!found) return cw::status(b, CMPI_RC_ERR_NOT_FOUND, "No such DNSSettingData");

  cw::Session session;
  if (!session.open()) return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  DefaultList changed{};
  char message[DNS_MODIFY_MESSAGE_SIZE] = {};
  if (PH_Modify_DNSSettingData_Condition(inst, current, properties, &changed, message) != 0)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);
  if (const char *refused = take_changes(changed, &w))
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, refused);

  IPMISession *s = session.get();
  if (w.servers_changed) {
    int applied = apply_servers(s, w.servers);
    if (applied < 0) return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
    if (applied == 0)
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                        "Atleast one of the ip address should have non-zero value");
  }
  if (w.domain_changed) {
    DNSDomainSetting_T setting{};
    if (CIM_GetDNSDomainSetting(s, &setting) != 0 ||
        !dns::write_domain(s, setting, w.domain, false))
      return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  }
  if (w.host_changed && !dns::write_host(s, w.host))
    return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  if ((w.servers_changed || w.domain_changed || w.host_changed) && CIM_SetDNSRestart(s) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  if (message[0] != '\0') return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);
  return cw::status(b, CMPI_RC_OK, nullptr);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::text<&R::ElementName>("ElementName"),
    net::text_or_empty<&R::RequestedHostname>(kHostname),
    cw::custom<R, publish_servers>(kServers),
    cw::uint16_list<&R::DHCPOptionsToUse>("DHCPOptionsToUse"),
    net::text_or_empty<&R::DomainName>(kDomain),
    cw::boolean<&R::RegisterThisConnectionsAddress>("RegisterThisConnectionsAddress"),
};

constexpr cw::ClassSpec<R> kDNSSettingData{
    .cim_class = "CIM_DNSSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_settings,
                .fill = fill_settings,
                .release = release_settings},
    .overrides = {.modify = modify},
};

}  // namespace

CLASS_MODULE(DNSSettingData, kDNSSettingData)

int PH_Modify_DNSSettingData_Condition(const CMPIInstance *new_instance,
                                       const CMPIInstance *current, const char **properties,
                                       DefaultList *changed, char *message) {
  return cw::guarded(
      [&] {
        return dns::modify_condition(new_instance, current, properties, kSettable,
                                     "Invalid property(s): %s", changed, message);
      },
      [] { return -1; });
}

int IsValidHostname(const char *text, int length) {
  if (!text) return 0;
  for (int i = 0; i < length && text[i] != '\0'; ++i) {
    char c = text[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return -1;
  }
  return 0;
}
