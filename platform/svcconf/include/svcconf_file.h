// The BMC's service-configuration file, /conf/svcconf.conf (under the system
// root), as the service-configuration component writes it: one INI section
// per network service, named as the BMC's service list names the service
// ("web", "kvm", "cd-media", "fd-media", "hd-media", "ssh", "telnet"), with
//
//   current_state    1 enabled, 0 disabled
//   interface_name   the network interface it listens on
//   nonscecure_port  its plain port (spelled so: readers look it up so)
//   secure_port      its TLS port (0: none)
//   session_timeout  seconds of inactivity before a session is closed
//   max_sessions     sessions it accepts at once
//
// The simulated BMC writes it from its service table whenever that table
// changes, so the file always says what the service commands answer.
#ifndef SVCCONF_FILE_H
#define SVCCONF_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace svcconf {

inline constexpr const char *kFilePath = "/conf/svcconf.conf";

struct Section {
  std::string name;
  bool enabled = false;
  std::string interface_name;
  std::uint32_t nonsecure_port = 0;
  std::uint32_t secure_port = 0;
  std::uint32_t session_timeout = 0;
  unsigned max_sessions = 0;
};

// The file's text for the sections, in their order.  Names and interface
// names are kept to letters, digits, '-', '_' and '.', so no value can
// start a section or a key of its own.
std::string render(const std::vector<Section> &sections);

// Replaces the file under the system root with the sections: written beside
// it and renamed over it, so a reader sees the old file or the new one,
// never a part.  False with a message when it cannot be written (or no
// root is set, so a real /conf is never touched).
bool write_file(const std::vector<Section> &sections, std::string *error);

}  // namespace svcconf

#endif  // SVCCONF_FILE_H
