// CIM_SSHProtocolEndpoint and CIM_SSHSettingData, which share the SSH
// server's one fixed set of settings (versions and algorithms {2, 3},
// SSHVersion and EncryptionAlgorithm 3, no idle time-out, no keep-alive or
// X11 forwarding, compression on).
//
// An endpoint is one established connection on the SSH port, the last
// "Port" line of /etc/ssh/sshd_config (0, so no connection, when none
// parses), named "SSHProtocolEndpoint*<local>-<port>*<remote>-<port>".
// Without the file, or when the connections cannot be listed, the
// enumeration fails with "Failed to Enumerate Instances".  A get asks for
// the connection its Name describes (as data, never as a command) and
// rebuilds the Name from it; it answers only a connection the enumeration
// lists, one on the SSH port.  The setting data is the one built-in
// "SSHSettingData1".

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AccessCommon.h"
#include "SshTelnetClasses.h"
#include "bmc/sysroot.h"
#include "hookgate.h"

namespace {

// Builds the records of two CIM classes that publish the same SSH settings, through one setter
// template and one property table. Endpoints are made from live connections: the port comes from
// the sshd configuration, the connections on it from the system, and each connection's addresses
// and ports become its key. Enumeration walks the whole list, while a get starts from the key and
// works back to one connection. Setting data depends on neither the port nor the connections.
constexpr const char *kSshdConfig = "/etc/ssh/sshd_config";

// Works for any record that declares these eight members under the same names, as both records
// below do. A member added here has to be added to both.
template <class R>
void set_ssh_settings(R &r) {
  cw::set_list(r.EnabledSSHVersions, "2,3");
  cw::set_list(r.EnabledEncryptionAlgorithms, "2,3");
  r.SSHVersion = 3;
  r.EncryptionAlgorithm = 3;
  r.IdleTimeout = 0;
  r.KeepAlive = 0;
  r.ForwardX11 = 0;
  r.Compression = 1;
}

// The publishing side of set_ssh_settings: the same eight members, joined to each class's own
// properties further down.
template <class R>
constexpr std::array<cw::Property<R>, 8> kSshSettings = {
    cw::uint16<&R::SSHVersion>("SSHVersion"),
    cw::uint16<&R::EncryptionAlgorithm>("EncryptionAlgorithm"),
    cw::uint32<&R::IdleTimeout>("IdleTimeout"),
    cw::boolean<&R::KeepAlive>("KeepAlive"),
    cw::boolean<&R::ForwardX11>("ForwardX11"),
    cw::boolean<&R::Compression>("Compression"),
    cw::uint16_list<&R::EnabledSSHVersions>("EnabledSSHVersions"),
    cw::uint16_list<&R::EnabledEncryptionAlgorithms>("EnabledEncryptionAlgorithms"),
};

// ---- CIM_SSHProtocolEndpoint -------------------------------------------------

struct SSHProtocolEndpointRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char NameFormat[64];
  uint16_t ProtocolIFType;
  char OtherTypeDescription[64];
  int32_t EnabledSSHVersions[8];
  uint16_t SSHVersion;
  int32_t EnabledEncryptionAlgorithms[16];
  uint16_t EncryptionAlgorithm;
  uint32_t IdleTimeout;
  uint8_t KeepAlive;
  uint8_t ForwardX11;
  uint8_t Compression;
  char ElementName[64];
};
using E = SSHProtocolEndpointRecord;
constexpr const char *kEndpointClass = "CIM_SSHProtocolEndpoint";

// The source is ignored because only the keys differ between connections, which is why both
// callers can pass null.
void fill_endpoint(E *r, const void *) {
  cw::copy_text(r->NameFormat, "SSHProtocolEndpoint*LocalIP-LocalPort*RemoteIP-RemotePort");
  r->ProtocolIFType = 1;
  cw::copy_text(r->OtherTypeDescription, "SSH");
  cw::copy_text(r->ElementName, "SSH Protocol Endpoint");
  set_ssh_settings(*r);
}

// Enumeration and get both build the Name here, so the two always agree on its form. Local port 22
// and remote port 50000 end the two halves in "-22" and "-50000".
std::string endpoint_name(const Netdata_list &c) {
  char name[256];
  std::snprintf(name, sizeof name, "SSHProtocolEndpoint*%s-%lu*%s-%lu", c.LocalAddress,
                static_cast<unsigned long>(c.LocalPort), c.RemoteAddress,
                static_cast<unsigned long>(c.RemotePort));
  return name;
}

// Lets a unique_ptr release the whole list on each way out of the enumeration.
struct NetdataFree {
  void operator()(Netdata_list *list) const { free_Netdata_list(list); }
};

int enumerate_endpoints(E **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  // Preset because the reader writes the port only when a line gives one.
  int port = 0;
  if (PH_Get_Configured_SSH_Ports(kSshdConfig, &port) != 0) return -1;
  Netdata_list *head = nullptr;
  if (CIM_GetPortFromNetstat(&head, &port) != 0) return -1;
  std::unique_ptr<Netdata_list, NetdataFree> list(head);
  int n = 0;
  // Counted first, so that all the records can be appended in one call.
  for (const Netdata_list *c = head; c; c = c->next) ++n;
  // No connection is a success that adds nothing, unlike a failed listing above.
  if (n == 0) return 0;
  E *first = cw::append_records(array, count, n);
  if (!first) return -1;
  int i = 0;
  for (const Netdata_list *c = head; c; c = c->next, ++i) {
    // The keys are set even for a keys-only request; only the other properties are optional.
    mgmt::set_scope(first[i], kEndpointClass, system_name, endpoint_name(*c).c_str());
    if (!keys_only) fill_endpoint(&first[i], nullptr);
  }
  return 0;
}

int get_endpoint(E **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  // All four keys need text before any lookup, since the Name is read directly below and the rest
  // are compared at the end.
  for (int i = 0; i < 4; ++i)
    if (!mgmt::key_text(keys[i])) return -1;
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  int port = 0;
  if (PH_Get_Configured_SSH_Ports(kSshdConfig, &port) != 0) return -1;
  char name[256];
  // The lookup gets a copy, so the caller's key text stays intact for the comparison below. A Name
  // over 255 characters is cut here and can then no longer match.
  std::snprintf(name, sizeof name, "%s", mgmt::key_text(keys[3]));
  Netdata_list node{};
  if (CIM_IsConnectionEstablished(name, &node) != 0) return -1;
  // The node lives on the stack and stands alone, so it must not lead into a list.
  node.next = nullptr;
  // Widened so that an unsigned port and an int compare without a sign conversion. With port 22
  // configured, an established connection on local port 443 is refused.
  if (static_cast<long long>(node.LocalPort) != port) return -1;
  const std::string rebuilt = endpoint_name(node);
  // Case is ignored, but the record carries the rebuilt spelling, not the client's.
  if (strcasecmp(rebuilt.c_str(), mgmt::key_text(keys[3])) != 0) return -1;
  E *r = static_cast<E *>(std::calloc(1, sizeof(E)));
  if (!r) return -1;
  mgmt::set_scope(*r, kEndpointClass, system_name, rebuilt.c_str());
  fill_endpoint(r, nullptr);
  // The Name has matched already; this also holds the system name and the two class names to the
  // request. It has to follow set_scope, which fills the keys being compared.
  if (!cw::keys_match(cw::scoped_keys<E>, *r, keys)) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

// Four properties of the endpoint and the eight shared ones make twelve.
constexpr auto kEndpointProperties = mgmt::join(
    std::array<cw::Property<E>, 4>{
        cw::text<&E::ElementName>("ElementName"),
        cw::text<&E::NameFormat>("NameFormat"),
        cw::text<&E::OtherTypeDescription>("OtherTypeDescription"),
        cw::uint16<&E::ProtocolIFType>("ProtocolIFType"),
    },
    kSshSettings<E>);

constexpr cw::ClassSpec<E> kSshProtocolEndpoint{
    .cim_class = kEndpointClass,
    .keys = cw::scoped_keys<E>,
    .properties = kEndpointProperties,
    .records = {.enumerate_all = enumerate_endpoints, .fill = fill_endpoint},
    .overrides = {.get = get_endpoint},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

// ---- CIM_SSHSettingData ---------------------------------------------------------

struct SSHSettingDataRecord {
  char InstanceID[64];
  int32_t EnabledSSHVersions[8];
  uint16_t SSHVersion;
  int32_t EnabledEncryptionAlgorithms[16];
  uint16_t EncryptionAlgorithm;
  uint32_t IdleTimeout;
  uint8_t KeepAlive;
  uint8_t ForwardX11;
  uint8_t Compression;
  char ElementName[64];
};
using S = SSHSettingDataRecord;

// The index counts from 0 and the name from 1, so index 0 gives "SSHSettingData1".
void set_setting_keys(S &r, int i) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "%s%d", "SSHSettingData", i + 1);
}

void fill_setting(S *r, const void *) {
  cw::copy_text(r->ElementName, "SSH");
  set_ssh_settings(*r);
}

constexpr cw::Key<S> kSettingKeys[] = {cw::key<&S::InstanceID>("InstanceID")};

// One property of its own and the eight shared ones make nine.
constexpr auto kSettingProperties = mgmt::join(
    std::array<cw::Property<S>, 1>{cw::text<&S::ElementName>("ElementName")}, kSshSettings<S>);

// The template argument 1 is the number of instances. fill_setting is given twice, once for the
// enumeration and once as the record's fill.
constexpr cw::ClassSpec<S> kSshSettingData{
    .cim_class = "CIM_SSHSettingData",
    .keys = kSettingKeys,
    .properties = kSettingProperties,
    .records = {.enumerate_all = cw::built_in<S, 1, set_setting_keys, fill_setting>,
                .fill = fill_setting},
};

}  // namespace

CLASS_MODULE(SSHProtocolEndpoint, kSshProtocolEndpoint)
CLASS_MODULE(SSHSettingData, kSshSettingData)

int PH_Get_Configured_SSH_Ports(const char *path, int *port) {
  if (!path) return -1;
  // Strings and streams can throw; the handler turns that into -1, so no exception reaches the
  // caller.
  try {
    // The path is taken under the system root, not used as given.
    std::ifstream in(bmc::rooted(path));
    if (!in) return -1;
    // Each line is offered with the same port pointer, so a later match overwrites an earlier one:
    // "Port 22" followed by "Port 2222" leaves 2222.
    std::string line;
    while (std::getline(in, line)) PH_GetPortFromLine(line.c_str(), "Port", port);
    // Means the file was read, not that a port was found, so callers must preset *port.
    return 0;
  } catch (...) {
    return -1;
  }
}
