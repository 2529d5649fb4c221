// The DNS client's reads and writes and the common steps of the DNS
// settings' ModifyInstance (see DnsClient.h).

#include "DnsClient.h"

#include <cstdio>
#include <cstring>

#include "NetworkRecords.h"
#include "hookgate.h"

namespace net::dns {

bool read_server(IPMISession *session, uint8_t index, char (&text)[64], int *version) {
  uint8_t address[16] = {}, length = 0;
  text[0] = '\0';
  // On failure the text is already "" but *version stays unset, so the result must be checked
  // before either is used.
  if (CIM_GetDNSIPAddress(session, index, address, &length) != 0) return false;
  *version = length == 16 ? 6 : 4;
  // Any length other than 4 or 16 converts nothing: length 0 leaves the text "" with version 4.
  if (length == 4)
    net::ipv4_text(address, text);
  else if (length == 16)
    net::ipv6_text(address, text);
  if (std::strcmp(text, "0.0.0.0") == 0 || std::strcmp(text, "::") == 0) text[0] = '\0';
  return true;
}

bool read_domain_name(IPMISession *session, const DNSDomainSetting_T &setting, char (&name)[64]) {
  name[0] = '\0';
  // A length of 0 or 1 succeeds without calling the name hook, so "" with true means no domain and
  // false means a failed read.
  if (setting.DomainNameLen < 2) return true;
  char buffer[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
  if (CIM_GetDNSDomainName(session, buffer) != 0) return false;
  buffer[sizeof buffer - 1] = '\0';
  cw::copy_text(name, buffer);
  return true;
}

namespace {

bool read_host(IPMISession *session, DNSHostSetting_T *setting, char (&name)[64]) {
  name[0] = '\0';
  if (CIM_GetDNSHostSetting(session, setting) != 0) return false;
  if (setting->HostNameLen >= 2) {
    // One byte larger than the field and zeroed, so a name filling the whole field still ends in a
    // NUL.
    char host[sizeof setting->HostName + 1] = {};
    std::memcpy(host, setting->HostName, sizeof setting->HostName);
    cw::copy_text(name, host);
  }
  return true;
}

bool read_registered(IPMISession *session, bool *registered) {
  DNSRegister_T reg{};
  if (CIM_GetDNSRegister(session, &reg) != 0) return false;
  *registered = false;
  // Only the value 1 counts: bytes 0 and 2 give false, 0 and 1 give true.
  for (uint8_t flag : reg.RegisterBMC) *registered = *registered || flag == 1;
  return true;
}

}  // namespace

bool read_client(IPMISession *s, Client *c, bool host_first) {
  // The domain setting must come first, because read_domain_name decides from its DomainNameLen.
  if (CIM_GetDNSDomainSetting(s, &c->domain_setting) != 0 || !read_registered(s, &c->registered) ||
      !read_domain_name(s, c->domain_setting, c->domain))
    return false;
  auto servers = [&] { return CIM_GetDNSSetting(s, &c->servers) == 0; };
  auto host = [&] { return read_host(s, &c->host_setting, c->host); };
  return host_first ? host() && servers() : servers() && host();
}

void dhcp_options(const Client &c, int32_t (&options)[4]) {
  // At most three of the four slots are filled, which keeps room for the end mark: servers and
  // domain name from DHCP, but not the host name, give 8, 17, -1.
  cw::clear_list(options);
  int n = 0;
  if (c.servers.DHCPEnable) options[n++] = 8;
  if (c.host_setting.HostSetting) options[n++] = 14;
  if (c.domain_setting.DHCPEnable) options[n++] = 17;
}

bool write_domain(IPMISession *session, DNSDomainSetting_T setting, const std::string &name,
                  bool skip_when_dhcp) {
  if (name.empty()) {
    // The skip still counts as success, so DNSGeneralSettingData's modify goes on to restart the
    // client.
    if (skip_when_dhcp && setting.DHCPEnable == 1) return true;
    setting.DHCPEnable = 1;
    setting.DHCPIPPriority = 1;
    return CIM_SetDNSDomainSetting(session, &setting) == 0;
  }
  // The strict limit keeps a zero byte after the name and lets the length fit uint8_t: 255 fits,
  // 256 would wrap to 0.
  if (name.size() >= LIBIPMI_DNS_DOMAIN_NAME_SIZE) return false;
  setting.DHCPEnable = 0;
  setting.DomainNameLen = static_cast<uint8_t>(name.size());
  char buffer[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
  std::memcpy(buffer, name.data(), name.size());
  return CIM_SetDNSDomainSetting(session, &setting) == 0 &&
         CIM_SetDNSDomainName(session, buffer) == 0;
}

bool write_host(IPMISession *session, const std::string &name) {
  DNSHostSetting_T host{};
  // The hook takes the whole record, so it starts from the current one; handing over to DHCP then
  // sends the stored name and length back unchanged.
  if (CIM_GetDNSHostSetting(session, &host) != 0) return false;
  if (name.empty()) {
    host.HostSetting = 1;
  } else {
    if (name.size() >= sizeof host.HostName) return false;
    host.HostSetting = 0;
    host.HostNameLen = static_cast<uint8_t>(name.size());
    // Without clearing, "bmc" written over "server01" would leave "bmcver01" in the field.
    std::memset(host.HostName, 0, sizeof host.HostName);
    std::memcpy(host.HostName, name.data(), name.size());
  }
  return CIM_SetDNSHostSetting(session, &host) == 0;
}

char *owned_text(const char *text) {
  auto *copy = static_cast<char *>(std::malloc(kNameMax + 1));
  if (!copy) return nullptr;
  // A null text becomes an allocated empty one, so a nullptr result means only that the allocation
  // failed.
  std::size_t n = text ? ::strnlen(text, kNameMax) : 0;
  std::memcpy(copy, text ? text : "", n);
  copy[n] = '\0';
  return copy;
}

// ---- ModifyInstance ----------------------------------------------------------

namespace {

const char *chars_of(const CMPIString *s) {
  return s && s->ft ? s->ft->getCharPtr(s, nullptr) : nullptr;
}

}  // namespace

TextValue text_value(const CMPIData &value) {
  TextValue v;
  // A null of another type, such as a null integer, is marked null but not text, so callers that
  // test is_text refuse it.
  if ((value.state & CMPI_nullValue) || value.type == CMPI_null) {
    v.is_text = value.type == CMPI_string || value.type == CMPI_null;
    v.null = true;
    return v;
  }
  if (value.type != CMPI_string) return v;
  v.is_text = true;
  const char *text = chars_of(value.value.string);
  v.null = !text;
  if (text) v.text = text;
  return v;
}

TextList text_list(const CMPIData &value) {
  TextList list;
  if ((value.state & CMPI_nullValue) || value.type == CMPI_null) {
    // Here a null of any type passes as an empty list, which callers report as NULL rather than
    // Invalid.
    list.is_list = true;  // no list at all
    return list;
  }
  if (value.type != CMPI_stringA) return list;
  list.is_list = true;
  if (!value.value.array) return list;
  const CMPIArray *array = value.value.array;
  CMPICount n = array->ft->getSize(array, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIData element = array->ft->getElementAt(array, i, nullptr);
    bool null = element.state & CMPI_nullValue;
    // One element of a wrong type discards the whole list, so no caller acts on part of it.
    if (element.type != CMPI_string && !null) {
      list.is_list = false;
      list.items.clear();
      return list;
    }
    const char *text = null ? nullptr : chars_of(element.value.string);
    list.items.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  }
  return list;
}

int modify_condition(const CMPIInstance *new_instance, const CMPIInstance *current,
                     const char **properties, std::span<const char *const> settable,
                     const char *format, DefaultList *changed, char *message) {
  if (!changed || !message) return -1;
  message[0] = '\0';
  DefaultList names{};
  int n = 0;
  for (const char *name : settable) AddTo_DefaultList(&names, name, n++);
  names.count = n;
  char refused[REFUSED_PROPERTIES_SIZE] = {};
  int rc = getModifiableProperties(new_instance, current, properties, &names, changed, refused);
  // The message can be set even when the result is 0: callers then apply the settable changes
  // first and report the refused names last. Its buffer must hold DNS_MODIFY_MESSAGE_SIZE bytes.
  if (refused[0] != '\0') std::snprintf(message, DNS_MODIFY_MESSAGE_SIZE, format, refused);
  return rc == 0 ? 0 : -1;
}

const CMPIInstance *current_instance(const CMPIBroker *b, const CMPIContext *ctx,
                                     const CMPIObjectPath *op, const char **properties) {
  if (properties) return nullptr;
  return b->bft->getInstance(b, ctx, op, nullptr, nullptr);
}

const char *instance_id(const CMPIBroker *b, const CMPIObjectPath *op) {
  const char *names[] = {"InstanceID"};
  CMPIString *values[1] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, values, 1, &st) != 0) return nullptr;
  // The text still belongs to the CMPIString, so callers compare it and do not free it.
  return chars_of(values[0]);
}

}  // namespace net::dns
