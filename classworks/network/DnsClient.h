// What the three DNS classes share: reading the BMC's DNS client settings
// through the DNS hooks (which take the session and no time-out), writing
// the domain and host names back, the DHCP options in use, and the steps
// every ModifyInstance of a DNS setting takes before it changes anything.
//
// Domain and host names are untrusted text all the way: they are checked
// for length, carried in fixed fields and handed to the hooks as they
// stand, never made part of a command or a path.

#ifndef NETWORK_DNSCLIENT_H
#define NETWORK_DNSCLIENT_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Network.h"
#include "libbmccmd/dns.h"

namespace net::dns {

// Names as the DNS classes keep them: the host and domain name fields hold
// 63 characters, and a name that cannot be shown back whole is not
// accepted.  (The BMC's domain name buffer holds 255.)
constexpr std::size_t kNameMax = 63;

// The BMC's DNS servers are indexes 1 to 3.
constexpr uint8_t kServerIndexes = 3;

// DNS server index as text, "" when it is unset (0.0.0.0, :: or an address
// of no known length), and its IP version (4 or 6).  false when the read
// fails.
bool read_server(IPMISession *session, uint8_t index, char (&text)[64], int *version);

// The domain name when the setting says there is one (a length of at least
// 2), cut to 63 characters; "" otherwise.  false when the read fails.
bool read_domain_name(IPMISession *session, const DNSDomainSetting_T &setting, char (&name)[64]);

// The client's settings as the hooks give them (the servers aside).
struct Client {
  DNSDomainSetting_T domain_setting{};
  bool registered = false;  // any byte of the register record is 1
  char domain[64] = {};     // see read_domain_name
  DNSSetting_T servers{};
  DNSHostSetting_T host_setting{};
  char host[64] = {};  // the host name when its length is at least 2, "" else
};
// Reads the domain setting, the register record and the domain name, then
// the DNS setting and the host setting (the host setting first with
// host_first).  false when a read fails.
bool read_client(IPMISession *session, Client *client, bool host_first);

// The DHCP options the client takes its settings with, -1-ended: 8 for the
// servers, 14 for the host name, 17 for the domain name.
void dhcp_options(const Client &client, int32_t (&options)[4]);

// Writes a domain name (at most 255 characters, checked by the caller) on
// the setting as read: a name sets it explicitly and writes it in the
// 256-byte buffer; an empty one hands the domain to DHCP (unless
// skip_when_dhcp and it is already DHCP's).  false when a hook fails.
bool write_domain(IPMISession *session, DNSDomainSetting_T setting, const std::string &name,
                  bool skip_when_dhcp);
// Reads the host setting and writes the name explicitly, or hands the host
// name to DHCP for an empty one.
bool write_host(IPMISession *session, const std::string &name);

// A heap copy of a text, cut to 63 characters in a 64-byte buffer, for the
// text lists the records own; nullptr when memory runs out.
char *owned_text(const char *text);

// ---- ModifyInstance --------------------------------------------------------

// The value of a string property of a modified instance.
struct TextValue {
  bool is_text = false;  // a string (or no value at all)
  bool null = false;     // no value
  std::string text;
};
TextValue text_value(const CMPIData &value);

// The elements of a string array property: false when the value is not a
// string array; a NULL array gives no elements, a NULL element an absent
// optional.
struct TextList {
  bool is_list = false;
  std::vector<std::optional<std::string>> items;
};
TextList text_list(const CMPIData &value);

// getModifiableProperties with the settable names (in this order), its
// unsettable changes named in message by the format (one %s).
int modify_condition(const CMPIInstance *new_instance, const CMPIInstance *current,
                     const char **properties, std::span<const char *const> settable,
                     const char *format, DefaultList *changed, char *message);

// The current instance a ModifyInstance without a property list compares
// against (nullptr with a list).
const CMPIInstance *current_instance(const CMPIBroker *b, const CMPIContext *ctx,
                                     const CMPIObjectPath *op, const char **properties);

// The InstanceID of a modified setting's path, or nullptr.
const char *instance_id(const CMPIBroker *b, const CMPIObjectPath *op);

}  // namespace net::dns

#endif  // NETWORK_DNSCLIENT_H
