// Where the BMC may send alerts (see alertdest.h): the settings, the
// address rules and the listener URL rule.

#include <arpa/inet.h>
#include <iniparser.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "address.h"
#include "alertdest.h"
#include "bmc/sysroot.h"
#include "debuglog.h"

namespace alertdest {
namespace detail {
namespace {

// IPv6 prefixes (12 bytes) that carry an IPv4 address in the last four.
constexpr uint8_t kCarriers[][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},     // mapped ::ffff:a.b.c.d
    {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0},     // translated ::ffff:0:a.b.c.d
    {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0},  // NAT64 64:ff9b::a.b.c.d
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // compatible ::a.b.c.d
};

// The IPv4 address an IPv6 one carries, else the address itself.  :: and
// ::1 are IPv6's own (this host, loopback), not compatible addresses.
Address carried(const Address &a) {
  if (!a.ipv6) return a;
  for (const auto &prefix : kCarriers) {
    if (std::memcmp(a.bytes.data(), prefix, sizeof prefix) != 0) continue;
    // The compatible row is recognised by its place, so it must stay at index 3 when rows are
    // added. It needs the extra test because its all-zero prefix also matches :: and ::1.
    const bool compatible = &prefix == &kCarriers[3];
    if (compatible && a.bytes[12] == 0 && a.bytes[13] == 0 && a.bytes[14] == 0 && a.bytes[15] <= 1)
      return a;
    Address v4;
    std::memcpy(v4.bytes.data(), a.bytes.data() + 12, 4);
    return v4;
  }
  return a;
}

}  // namespace

std::optional<Address> Address::of(const std::string &text) {
  Address a;
  // IPv4 is tried first, and inet_pton takes only four decimal parts, so a short form such as
  // 127.1 is no address at all.
  if (inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) return a;
  a.ipv6 = true;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes.data()) != 1) return std::nullopt;
  return carried(a);
}

Address Address::of(const sockaddr *sa) {
  // Any family but AF_INET is read as IPv6, so the caller has to filter out others, as
  // own_addresses() does.
  if (sa->sa_family == AF_INET) {
    uint8_t four[4];
    std::memcpy(four, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
    return of_ipv4(four);
  }
  uint8_t sixteen[16];
  std::memcpy(sixteen, &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, 16);
  return of_ipv6(sixteen);
}

Address Address::of_ipv4(const uint8_t (&four)[4]) {
  Address a;
  std::memcpy(a.bytes.data(), four, 4);
  return a;
}

Address Address::of_ipv6(const uint8_t (&sixteen)[16]) {
  Address a;
  a.ipv6 = true;
  std::memcpy(a.bytes.data(), sixteen, 16);
  // Own addresses pass through the same conversion as destinations, so both have one form and can
  // be compared with ==.
  return carried(a);
}

}  // namespace detail

namespace {

using detail::Address;

constexpr std::size_t kUrlField = 256;  // the store's Destination field

struct Settings {
  // These initial values are the defaults that hold whenever the file, a key or a readable value
  // is lacking.
  bool allow_loopback = false;
  bool any_port = false;
  std::vector<uint16_t> ports = {5988, 5989, 5990};
};

void ignored(const char *key, const char *value) {
  IDBG_LINUXAPP_DbgOut(132,
                       "[AlertDestinations]%s = \"%s\" in %s cannot be read: its default holds",
                       key, value, kSettingsFile);
}

// "5988 5989", "5988,5989" or "any".
bool read_ports(std::string_view text, Settings *s) {
  // "any" counts only as the whole value. In "any 5988" the word is parsed as a number and the
  // value is rejected.
  if (text == "any") {
    s->any_port = true;
    return true;
  }
  // Ports are gathered here first, so one bad entry rejects the whole value and leaves the earlier
  // list in *s untouched.
  std::vector<uint16_t> ports;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(" \t,", at);
    if (at == std::string_view::npos) break;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), port);
    const std::size_t next = static_cast<std::size_t>(end - text.data());
    // A number must be followed by a separator or the end. In "5988,5989" the first stops at index
    // 4, a comma, and the search resumes there. "5988x" and 70000 are refused, and a number too
    // large for unsigned is reported through ec.
    if (ec != std::errc() || port < 1 || port > 65535 ||
        (next < text.size() && std::string_view(" \t,").find(text[next]) == std::string_view::npos))
      return false;
    ports.push_back(static_cast<uint16_t>(port));
    at = next;
  }
  // A value made only of separators names no port. Taking it would refuse every listener, so it
  // counts as unreadable.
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
  // The strings read below belong to the dictionary and end with it, so the settings keep only
  // copies.
  std::unique_ptr<dictionary, IniFree> ini(iniparser_load(path.c_str()));
  if (!ini) return s;
  if (const char *v = iniparser_getstring(ini.get(), "destinations:allow_loopback", nullptr)) {
    const std::string_view text = v;
    // The comparison is exact, so "Yes" or "true" is logged and loopback stays refused.
    if (text == "yes" || text == "no")
      s.allow_loopback = text == "yes";
    else
      ignored("allow_loopback", v);
  }
  if (const char *v = iniparser_getstring(ini.get(), "destinations:listener_ports", nullptr))
    if (!read_ports(v, &s)) ignored("listener_ports", v);
  return s;
}

Verdict refused(std::string why) { return {Verdict::kRefused, std::move(why)}; }

// Why an address is not a single host's that may be anyone's, or nullptr.
const char *special(const Address &a) {
  const auto &b = a.bytes;
  if (a.ipv6) {
    // Only :: itself gets here with zeros throughout, since IPv4 carriers were converted earlier.
    if (b == std::array<uint8_t, 16>{}) return "names this host";
    if (b[0] == 0xFF) return "is a multicast address";
    // The mask keeps the top two bits, so the test covers fe80 to febf. For 0xBF it gives 0x80,
    // which matches, and for 0xC0 it gives 0xC0, which does not.
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return "is a link-local address";
    return nullptr;
  }
  if (b[0] == 0) return "names this host";
  if (b[0] == 169 && b[1] == 254) return "is a link-local address";
  if (b[0] >= 224 && b[0] < 240) return "is a multicast address";
  if (b[0] >= 240) return "is a broadcast or reserved address";
  return nullptr;
}

bool loopback(const Address &a) {
  static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 0, 1};
  // ::1 is compared whole, while any IPv4 address starting with 127 counts, including one that
  // came in mapped form.
  return a.ipv6 ? a.bytes == kLoopback6 : a.bytes[0] == 127;
}

bool among(const std::vector<Address> &list, const Address &a) {
  return std::find(list.begin(), list.end(), a) != list.end();
}

// The address rules, the cheap ones first: the BMC's own addresses are
// read only for an address that passes the others.
Verdict judge_address(const Settings &s, const std::string &text, const Address &a) {
  // Loopback is settled first and completely. When allowed, it returns without opening the IPMI
  // session that own_addresses() needs.
  if (loopback(a)) {
    if (s.allow_loopback) return {};
    return refused(text + " is a loopback address (allow_loopback is no in " +
                   std::string(kSettingsFile) + ")");
  }
  if (const char *why = special(a)) return refused(text + " " + why);
  std::optional<detail::OwnAddresses> own = detail::own_addresses();
  // Without the list nothing shows that the address is foreign, so the verdict is kUnknown, for
  // which allowed() is false.
  if (!own) return {Verdict::kUnknown, "the BMC's own addresses cannot be read"};
  if (among(own->own, a)) return refused(text + " is an address of the BMC itself");
  if (among(own->broadcast, a))
    return refused(text + " is a broadcast address of the BMC's networks");
  return {};
}

}  // namespace

std::optional<ListenerUrl> read_listener_url(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  // The limit leaves room for a terminating null: 255 characters pass and 256 do not.
  if (url.size() >= kUrlField || url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would make
  // them count as control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  // The host ends at the first colon, so a bracketed IPv6 host is cut to a fragment that fails the
  // address check below, as does a host name.
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ListenerUrl parts;
  parts.host = std::string(rest.substr(0, colon));
  if (!Address::of(parts.host)) return std::nullopt;
  std::string_view port_and_path = rest.substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] =
      std::from_chars(port_and_path.data(), port_and_path.data() + port_and_path.size(), port);
  // from_chars skips no blanks and takes no sign, so "+80" fails, as does an empty port. In
  // "5988/cim" it stops at the slash, which leaves "/cim" as the path.
  if (ec != std::errc() || end == port_and_path.data() || port < 1 || port > 65535)
    return std::nullopt;
  std::string_view path =
      port_and_path.substr(static_cast<std::size_t>(end - port_and_path.data()));
  // Whatever follows the digits has to start a path. This refuses "5988x", whose number alone
  // would have been accepted.
  if (!path.empty() && path[0] != '/') return std::nullopt;
  parts.port = static_cast<uint16_t>(port);
  return parts;
}

Verdict judge_listener(std::string_view url) {
  std::optional<ListenerUrl> parts = read_listener_url(url);
  if (!parts) return refused(std::string(url) + " is not an http URL with an address and a port");
  // Read once, so the port rule and the loopback rule judge by the same settings even if the file
  // changes meanwhile.
  const Settings s = settings();
  if (!s.any_port && std::find(s.ports.begin(), s.ports.end(), parts->port) == s.ports.end())
    return refused("port " + std::to_string(parts->port) + " of " + std::string(url) +
                   " is not one of listener_ports in " + kSettingsFile);
  // The dereference always finds a value, because read_listener_url has already converted this
  // same host text.
  return judge_address(s, parts->host, *Address::of(parts->host));
}

Verdict judge_trap_receiver(std::string_view address) {
  const std::string text(address);
  std::optional<Address> a = Address::of(text);
  if (!a) return refused(text + " is not an address");
  return judge_address(settings(), text, *a);
}

void log_not_taken(std::string_view name, const Verdict &v) {
  // A string_view need not end in a null, so its length is passed as the precision.
  IDBG_LINUXAPP_DbgOut(132, "[AlertDestinations]destination %.*s not taken: %s",
                       static_cast<int>(name.size()), name.data(), v.why.c_str());
}

}  // namespace alertdest
