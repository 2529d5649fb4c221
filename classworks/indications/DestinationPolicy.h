// Where the BMC may send alerts.  Whoever may create a listener destination
// could otherwise aim the BMC's alerts at services that only the BMC itself
// can reach: its own loopback, link-local neighbours, its own addresses, or
// a mail or database port of a host it can reach.  So a destination is
// refused when its address is
//  - loopback (127.0.0.0/8, ::1), unless the setting allow_loopback says yes;
//  - this host (0.0.0.0/8, ::) or link-local (169.254.0.0/16, fe80::/10);
//  - one of the BMC's own: its LAN channels' addresses, and those of the
//    network interfaces of the machine this code runs on (the same on a
//    BMC; a workstation running the simulated BMC has addresses of its own);
// and a CIM-XML listener also when its port is not one of the setting
// listener_ports.  An IPv4 address written as IPv6 (::ffff:a.b.c.d) is
// judged as the IPv4 address.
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
//
// The listener classes check a destination when it is created or modified,
// and the alert delivery checks a listener again before each post, since
// the settings and the BMC's own addresses may have changed since.

#ifndef INDICATIONS_DESTINATIONPOLICY_H
#define INDICATIONS_DESTINATIONPOLICY_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ind::dest {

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
  std::string why;  // for the log: what was refused, or what could not be read
  bool allowed() const { return kind == kAllowed; }
};

// A CIM-XML listener's URL: the URL rule, its port, its host's address.
Verdict judge_listener(std::string_view url);
// An SNMP trap receiver's address text (IPv4 or IPv6); the trap port is
// the BMC's, so only the address is judged.
Verdict judge_trap_receiver(std::string_view address);

// Logs why the destination a create or modify named is not taken.
void log_not_taken(std::string_view name, const Verdict &v);

}  // namespace ind::dest

#endif  // INDICATIONS_DESTINATIONPOLICY_H
