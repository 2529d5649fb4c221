// Where the BMC may send alerts: the one check for every way an alert
// leaves the BMC (the store's CIM-XML listeners, the handlers of
// subscriptions that the object manager serves, and the SNMP trap
// receivers of the LAN alert destinations), made when a destination is
// created or modified; the alerts this system posts itself (to listeners
// and subscription handlers) are checked again before each delivery, since
// the settings and the BMC's own addresses may have changed since.  Traps
// are sent by the BMC's own alerting, from the destinations checked here.
//
// Whoever may create a destination could otherwise aim the BMC's alerts at
// services that only the BMC itself can reach, or at many hosts at once.
// So a destination is refused when its address is
//  - loopback (127.0.0.0/8, ::1), unless the setting allow_loopback says yes;
//  - this host (0.0.0.0/8, ::), link-local (169.254.0.0/16, fe80::/10),
//    multicast (224.0.0.0/4, ff00::/8), broadcast or reserved
//    (240.0.0.0/4, 255.255.255.255 included);
//  - one of the BMC's own: its LAN channels' addresses, and those of the
//    network interfaces of the machine this code runs on (the same on a
//    BMC; a workstation running the simulated BMC has addresses of its
//    own), or a broadcast address of those interfaces' networks;
// and a CIM-XML listener also when its port is not one of the setting
// listener_ports.  An IPv6 address that carries an IPv4 address (mapped
// ::ffff:a.b.c.d, compatible ::a.b.c.d, translated ::ffff:0:a.b.c.d, and
// the NAT64 prefix 64:ff9b::/96) is judged as that IPv4 address, since
// that is where the alert would go.
//
// A listener is an http URL: no https, since nothing here keeps the
// certificates a listener's identity would be checked against, and no
// listener class can store such a URL.
//
// The settings, in /conf/alert_destinations.conf, are read at every check,
// so a change holds from the next create, modify or alert:
//
//   [destinations]
//   allow_loopback = no                 ; yes or no
//   listener_ports = 5988 5989 5990     ; ports, or "any"
//
// A missing file or key leaves the default shown (a BMC's); a value that
// cannot be read leaves its default too, and is logged.

#ifndef ALERTDEST_H
#define ALERTDEST_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace alertdest {

inline constexpr const char *kSettingsFile = "/conf/alert_destinations.conf";

// An http listener URL as the CIM-XML listener class takes it:
// "http://<host>:<port>[<path>]", the host up to the first ':' an IPv4 or
// IPv6 address text (so an IPv6 host cannot be written), the port 1-65535,
// the path empty or beginning with '/', no blank or control character, and
// the whole shorter than the 256 bytes of its store field.
struct ListenerUrl {
  std::string host;
  uint16_t port = 0;
};
std::optional<ListenerUrl> read_listener_url(std::string_view url);

// The judgement on a destination.  kUnknown when the BMC's own addresses
// cannot be read: the destination is then neither taken nor used.
struct Verdict {
  enum Kind { kAllowed, kRefused, kUnknown } kind = kAllowed;
  std::string why;  // what was refused and which rule (or setting) refused it
  bool allowed() const { return kind == kAllowed; }
};

// A CIM-XML listener's URL: the URL rule, its port, its host's address.
Verdict judge_listener(std::string_view url);
// An SNMP trap receiver's address text (IPv4 or IPv6); the trap port is
// the BMC's, so only the address is judged.
Verdict judge_trap_receiver(std::string_view address);

// Logs why the destination of that name is not taken or not sent to.
void log_not_taken(std::string_view name, const Verdict &v);

}  // namespace alertdest

#endif  // ALERTDEST_H
