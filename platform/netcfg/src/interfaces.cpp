// Per-interface state: whether an interface is up, the IP configuration it
// runs with and how it is changed, and the DHCP server of its lease.  The
// settings are the simulated BMC's LAN channel settings of the interface.

#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "bmc/trusted_file.h"
#include "local_session.h"
#include "netcfg.h"

namespace {

using netcfg::kTimeout;

// The only source for which the address fields of a configuration are written; for another source
// they are ignored.
constexpr uint8_t kStatic = LIBIPMI_IP_SOURCE_STATIC;

// An interface name as the BMC reports it, checked before it goes into a
// file name: letters, digits, '.', '-', '_' and ':' only.
bool safe_name(const char *name) {
  // Both dot names consist of allowed characters, so the loop below would let them pass; an empty
  // name would skip the loop altogether.
  if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // The cast matters because isalnum is undefined for negative values, which a plain char above
  // 0x7F can have. A '/' fails here, so the name cannot lead into another directory.
  for (const char *p = name; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr(".-_:", *p)) return false;
  return true;
}

// The source goes first, then the static settings one by one. Nothing is rolled back: if the
// gateway is refused, the source, address and netmask already set remain and the result is -1.
int apply_ipv4(IPMISession *s, const NWExtIPCfg &cfg, uint8_t channel) {
  if (LIBIPMI_HL_SetIPv4Source(s, cfg.IPv4Source, channel, kTimeout) != 0) return -1;
  if (cfg.IPv4Source != kStatic) return 0;
  if (LIBIPMI_HL_SetIPv4Address(s, cfg.IPv4Address, channel, kTimeout) != 0 ||
      LIBIPMI_HL_SetIPv4NetMask(s, cfg.IPv4Netmask, channel, kTimeout) != 0 ||
      LIBIPMI_HL_SetIPv4Gateway(s, cfg.IPv4Gateway, channel, kTimeout) != 0)
    return -1;
  return 0;
}

int apply_ipv6(IPMISession *s, const NWExtIPCfg &cfg, uint8_t channel) {
  if (LIBIPMI_HL_SetIPv6Source(s, cfg.IPv6Source, channel, kTimeout) != 0) return -1;
  if (cfg.IPv6Source != kStatic) return 0;
  if (LIBIPMI_HL_SetIPv6Address(s, cfg.IPv6Address, channel, kTimeout) != 0 ||
      LIBIPMI_HL_SetIPv6Prefix(s, cfg.IPv6Prefix, channel, kTimeout) != 0 ||
      LIBIPMI_HL_SetIPv6Gateway(s, cfg.IPv6Gateway, channel, kTimeout) != 0)
    return -1;
  return 0;
}

}  // namespace

int nwGetNWInterfaceStatus(int if_index, int *up) {
  // The index is cut to one byte below, so the range is checked first; 256 would otherwise become
  // 0 and ask about another interface.
  if (!up || if_index < 0 || if_index > 0xFF) return -1;
  netcfg::LocalSession session;
  uint8_t enable = 0;
  if (!session.open() || LIBIPMI_HL_GetLANEnable(session.get(), static_cast<uint8_t>(if_index),
                                                 &enable, kTimeout) != 0)
    return -1;
  *up = enable ? 1 : 0;
  return 0;
}

int nwGetNwActIPCfg(int if_index, NWExtIPCfg *cfg) {
  if (!cfg) return -1;
  netcfg::LocalSession session;
  uint8_t channel = 0;
  // The LAN settings are addressed by channel, not by interface index, so the index is translated
  // first; the name is not needed here.
  if (!session.open() || !netcfg::interface_of(session.get(), if_index, &channel, nullptr))
    return -1;
  // Both reads fill a local copy, so a failure of the second leaves the caller's struct untouched
  // instead of half filled.
  NWExtIPCfg out{};
  if (LIBIPMI_HL_GetIPv4NetworkCfg(session.get(), &out.IPv4Source, out.IPv4Address, out.IPv4Netmask,
                                   out.IPv4Gateway, channel, kTimeout) != 0 ||
      LIBIPMI_HL_GetIPv6NetworkCfg(session.get(), &out.IPv6Source, out.IPv6Address, &out.IPv6Prefix,
                                   out.IPv6Gateway, channel, kTimeout) != 0)
    return -1;
  std::memcpy(cfg, &out, sizeof out);
  return 0;
}

int nwSetNWExtIPCfg(const NWExtIPCfg *cfg, int if_index, int ipv6) {
  if (!cfg) return -1;
  const NWExtIPCfg wanted = *cfg;
  netcfg::LocalSession session;
  uint8_t channel = 0;
  if (!session.open() || !netcfg::interface_of(session.get(), if_index, &channel, nullptr))
    return -1;
  if (apply_ipv4(session.get(), wanted, channel) != 0) return -1;
  // Reached only once the whole IPv4 part was accepted.
  if (ipv6 && apply_ipv6(session.get(), wanted, channel) != 0) return -1;
  return 0;
}

int nwGetDHCPServerIP(int if_index, char *server) {
  if (!server) return -1;
  // The string and stream work can throw, and callers may be C code, so exceptions end here as -1.
  try {
    netcfg::LocalSession session;
    char name[LIBIPMI_LAN_IFNAME_SIZE] = {};
    if (!session.open() || !netcfg::interface_of(session.get(), if_index, nullptr, name) ||
        !safe_name(name))
      return -1;
    std::optional<std::string> text = bmc::read_file("/tmp/dhcp." + std::string(name), 4096);
    if (!text) return -1;
    std::istringstream lease(*text);
    std::string word;
    // Skips leading white space and stops at the next, so whatever follows the first word in the
    // file is ignored.
    lease >> word;
    // The NUL needs a byte of the 46 as well: a word of 45 characters fits, one of 46 is refused.
    if (word.size() >= NETCFG_ADDRESS_TEXT_SIZE) return -1;
    std::memcpy(server, word.c_str(), word.size() + 1);
    return 0;
  } catch (...) {
    return -1;
  }
}
