// The LAN channel walk and the address texts of the network classes (see
// Network.h).

#include "Network.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "hookgate.h"
#include "nethelpers.h"

namespace net {

LanChannels walk_lan_channels(IPMISession *session, bool with_names) {
  LanChannels walk;
  BondStatus_T status{};
  CIM_IsBondEnabled(session, &status, kTimeout);
  if (status.Enabled == 1) {
    LanInterface &bond = walk.interfaces[0];
    bond.index = status.BondIndex;
    CIM_GetChannelNum(session, bond.index, &bond.channel, kTimeout);
    if (with_names) CIM_GetLANIndex(session, bond.index, bond.name, kTimeout);
    // Forces a terminator into the last byte, so later string formatting of the name stops inside
    // the array whatever the read left there.
    bond.name[LIBIPMI_LAN_IFNAME_SIZE - 1] = '\0';
    walk.bond = true;
    walk.count = 1;
    return walk;
  }
  uint8_t count = 0;
  uint8_t indexes[LIBIPMI_MAX_LAN_INTERFACES] = {};
  CIM_GetLANCount(session, &count, indexes, kTimeout);
  walk.count = std::min<int>(count, LIBIPMI_MAX_LAN_INTERFACES);
  for (int i = 0; i < walk.count; ++i) {
    walk.interfaces[i].index = indexes[i];
    CIM_GetChannelNum(session, indexes[i], &walk.interfaces[i].channel, kTimeout);
  }
  if (with_names)
    for (int i = 0; i < walk.count; ++i) {
      CIM_GetLANIndex(session, indexes[i], walk.interfaces[i].name, kTimeout);
      walk.interfaces[i].name[LIBIPMI_LAN_IFNAME_SIZE - 1] = '\0';
    }
  return walk;
}

// Takes the first "Channel-" in the name: "x*Channel-2*eth0-4" yields the digits "2" and sets
// channel to 2. Empty digits, a value too large for int, or trailing characters give false. For
// "2a", channel has already become 2 by then, so use it only after true.
bool endpoint_channel(const char *name, int *channel) {
  const char *start = name ? std::strstr(name, "Channel-") : nullptr;
  if (!start) return false;
  std::string_view digits(start + 8);
  // Without a '*', find returns npos and substr keeps the whole rest.
  digits = digits.substr(0, digits.find('*'));
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *channel);
  return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
}

bool endpoint_version(const char *name, char *version) {
  const char *dash = name ? std::strrchr(name, '-') : nullptr;
  // The order matters: dash[2] is read only once dash[1] is known not to be the terminator. "-6"
  // passes, "-10" does not; whether the character is a known version is left to the caller.
  if (!dash || dash[1] == '\0' || dash[2] != '\0') return false;
  *version = dash[1];
  return true;
}

// The result points into the caller's list, so it must not outlive it. The first matching entry
// wins.
const CMPIData *changed_value(const DefaultList &changed, const char *name) {
  for (int i = 0; i < changed.count && i < DEFAULT_LIST_MAX; ++i)
    if (std::strcmp(changed.entries[i].name, name) == 0) return &changed.entries[i].value;
  return nullptr;
}

void ipv4_text(const uint8_t *address, char (&out)[64]) { ConvertIPnumToStr(address, 4, out); }

void ipv6_text(const uint8_t *address, char (&out)[64]) { ConvertIP6numToStr(address, 16, out); }

void mac_text(const uint8_t *mac, char (&out)[64]) {
  out[0] = '\0';
  ConvertIPorMACnumToStr(mac, 6, out, ":");
}

}  // namespace net
