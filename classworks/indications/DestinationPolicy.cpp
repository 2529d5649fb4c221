// Where the BMC may send alerts (see DestinationPolicy.h).

#include "DestinationPolicy.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <iniparser.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "../network/NetworkRecords.h"
#include "bmc/sysroot.h"
#include "debuglog.h"

namespace ind::dest {
namespace {

constexpr const char *kSettingsFile = "/conf/alert_destinations.conf";
// The longest URL accepted is 255 characters, which leaves one byte of the field for the NUL.
constexpr std::size_t kUrlField = 256;  // the store's Destination field

struct Settings {
  bool allow_loopback = false;
  bool any_port = false;
  std::vector<uint16_t> ports = {5988, 5989, 5990};
};

void ignored(const char *key, const char *value) {
  IDBG_LINUXAPP_DbgOut(132,
                       "[Indications/DestinationPolicy]%s = \"%s\" in %s cannot be read: "
                       "its default holds",
                       key, value, kSettingsFile);
}

// "5988 5989", "5988,5989" or "any".
bool read_ports(std::string_view text, Settings *s) {
  if (text == "any") {
    s->any_port = true;
    return true;
  }
  // Ports are gathered in a local list and handed over only when the whole text was read. "5988
  // 70000" therefore fails at its second entry and leaves the default ports in place, not a list
  // of one.
  std::vector<uint16_t> ports;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(" \t,", at);
    if (at == std::string_view::npos) break;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), port);
    const std::size_t next = static_cast<std::size_t>(end - text.data());
    // The character behind a number must be a separator or the end of the text. In "5988,5989" the
    // first number ends at index 4, a comma, and the next round skips to index 5; "5988x" fails
    // here.
    if (ec != std::errc() || port < 1 || port > 65535 ||
        (next < text.size() && std::string_view(" \t,").find(text[next]) == std::string_view::npos))
      return false;
    ports.push_back(static_cast<uint16_t>(port));
    at = next;
  }
  // A text that is empty or holds only separators counts as unreadable, so it cannot leave a list
  // that refuses every port.
  if (ports.empty()) return false;
  s->ports = std::move(ports);
  return true;
}

Settings settings() {
  Settings s;
  const std::string path = bmc::rooted(kSettingsFile);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;  // none: a BMC's defaults
  struct IniFree {
    void operator()(dictionary *d) const { iniparser_freedict(d); }
  };
  // The strings iniparser_getstring returns belong to the dictionary, so they are used only while
  // ini lives; the settings keep parsed values, not pointers.
  std::unique_ptr<dictionary, IniFree> ini(iniparser_load(path.c_str()));
  if (!ini) return s;
  if (const char *v = iniparser_getstring(ini.get(), "destinations:allow_loopback", nullptr)) {
    const std::string_view text = v;
    // Only these exact lower-case words count: "Yes" or "1" is logged and the default stays.
    if (text == "yes" || text == "no")
      s.allow_loopback = text == "yes";
    else
      ignored("allow_loopback", v);
  }
  if (const char *v = iniparser_getstring(ini.get(), "destinations:listener_ports", nullptr))
    if (!read_ports(v, &s)) ignored("listener_ports", v);
  return s;
}

// An IPv4 or IPv6 address; an IPv4 address written as IPv6 is kept as
// IPv4, so that it is judged as one.
struct Address {
  bool v6 = false;
  // An IPv4 address uses the first four bytes and leaves the other twelve zero, which the
  // defaulted comparison relies on.
  std::array<uint8_t, 16> bytes{};

  // IPv4 is tried first; inet_pton wants all four decimal parts there, so a short form such as
  // "127.1" is no address.
  static std::optional<Address> of(const std::string &text) {
    Address a;
    if (inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) return a;
    a.v6 = true;
    if (inet_pton(AF_INET6, text.c_str(), a.bytes.data()) != 1) return std::nullopt;
    return a.unmapped();
  }
  // The caller must pass only AF_INET or AF_INET6: whatever is not AF_INET is read as an IPv6
  // address.
  static Address of(const sockaddr *sa) {
    Address a;
    if (sa->sa_family == AF_INET) {
      std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
      return a;
    }
    a.v6 = true;
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, 16);
    return a.unmapped();
  }

  Address unmapped() const {
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (!v6 || std::memcmp(bytes.data(), kMapped, sizeof kMapped) != 0) return *this;
    Address a;
    std::memcpy(a.bytes.data(), bytes.data() + 12, 4);
    return a;
  }
  bool operator==(const Address &) const = default;

  bool loopback() const {
    static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 1};
    return v6 ? bytes == kLoopback6 : bytes[0] == 127;
  }
  bool this_host() const { return v6 ? bytes == std::array<uint8_t, 16>{} : bytes[0] == 0; }
  bool link_local() const {
    // The mask keeps the top two bits of the second byte, since the prefix is ten bits long: fe80
    // to febf match (0x9A & 0xC0 is 0x80), fec0 does not.
    return v6 ? bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80 : bytes[0] == 169 && bytes[1] == 254;
  }
};

// The BMC's own addresses: its LAN channels' as the BMC reports them, and
// the addresses of this machine's network interfaces but loopback ones
// (which the loopback rule judges).
std::optional<std::vector<Address>> own_addresses() {
  char **texts = nullptr;
  int count = 0;
  // Both sources must be readable. With only one of them the list could lack an address of the
  // BMC, and the caller would take that for "not its own".
  if (PH_RetrieveAllIPAddressesFromIPMI(&texts, &count) != 0) return std::nullopt;
  std::vector<Address> own;
  for (int i = 0; i < count; ++i)
    if (std::optional<Address> a = Address::of(texts[i])) own.push_back(*a);
  // Released before the interfaces are read, so the early return below has nothing left to free.
  PH_FreeIPList(&texts, &count);
  ifaddrs *interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return std::nullopt;
  // Interfaces without an address have a null ifa_addr, and other families, such as link-layer
  // entries, also appear in this list; both are passed over.
  for (const ifaddrs *i = interfaces; i; i = i->ifa_next)
    if (i->ifa_addr && !(i->ifa_flags & IFF_LOOPBACK) &&
        (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6))
      own.push_back(Address::of(i->ifa_addr));
  freeifaddrs(interfaces);
  return own;
}

Verdict refused(std::string why) { return {Verdict::kRefused, std::move(why)}; }

// The address rules, the cheap ones first: the BMC's own addresses are
// read only for an address that passes the others.
Verdict judge_address(const Settings &s, const std::string &text, const Address &a) {
  if (a.loopback()) {
    if (s.allow_loopback) return {};
    return refused(text + " is a loopback address (allow_loopback is no in " +
                   std::string(kSettingsFile) + ")");
  }
  if (a.this_host()) return refused(text + " names this host");
  if (a.link_local()) return refused(text + " is a link-local address");
  std::optional<std::vector<Address>> own = own_addresses();
  // kUnknown is not allowed() either, but it lets the log tell a failed reading from a broken
  // rule.
  if (!own) return {Verdict::kUnknown, "the BMC's own addresses cannot be read"};
  if (std::find(own->begin(), own->end(), a) != own->end())
    return refused(text + " is an address of the BMC itself");
  return {};
}

}  // namespace

std::optional<ListenerUrl> read_listener_url(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (url.size() >= kUrlField || url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be taken
  // for control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ListenerUrl parts;
  parts.host = std::string(rest.substr(0, colon));
  if (!Address::of(parts.host)) return std::nullopt;
  std::string_view port_and_path = rest.substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] =
      std::from_chars(port_and_path.data(), port_and_path.data() + port_and_path.size(), port);
  // In "5988/x" the number stops at the slash, and the rest becomes the path. 70000 fits the
  // unsigned variable and is caught by the range; a number too large for it is caught by ec.
  if (ec != std::errc() || end == port_and_path.data() || port < 1 || port > 65535)
    return std::nullopt;
  std::string_view path =
      port_and_path.substr(static_cast<std::size_t>(end - port_and_path.data()));
  // Also refuses text glued to the port, as in "5988abc".
  if (!path.empty() && path[0] != '/') return std::nullopt;
  parts.port = static_cast<uint16_t>(port);
  return parts;
}

// The URL is checked before the settings file is read, and the port before the address, so the BMC
// is asked for its addresses only when the port is accepted.
Verdict judge_listener(std::string_view url) {
  std::optional<ListenerUrl> parts = read_listener_url(url);
  if (!parts) return refused(std::string(url) + " is not an http URL with an address and a port");
  const Settings s = settings();
  if (!s.any_port && std::find(s.ports.begin(), s.ports.end(), parts->port) == s.ports.end())
    return refused("port " + std::to_string(parts->port) + " of " + std::string(url) +
                   " is not one of listener_ports in " + kSettingsFile);
  // The dereference relies on read_listener_url, which returns a host only if Address::of could
  // read it.
  return judge_address(s, parts->host, *Address::of(parts->host));
}

Verdict judge_trap_receiver(std::string_view address) {
  const std::string text(address);
  std::optional<Address> a = Address::of(text);
  if (!a) return refused(text + " is not an address");
  return judge_address(settings(), text, *a);
}

void log_not_taken(std::string_view name, const Verdict &v) {
  // The precision is needed because a string_view need not end in a NUL.
  IDBG_LINUXAPP_DbgOut(132, "[Indications/DestinationPolicy]destination %.*s not taken: %s",
                       static_cast<int>(name.size()), name.data(), v.why.c_str());
}

}  // namespace ind::dest
