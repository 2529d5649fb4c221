// The local trusted IPMI session through which the network libraries read
// and change the BMC's LAN settings: opened for one call, closed when the
// guard goes.

#ifndef NETCFG_LOCAL_SESSION_H
#define NETCFG_LOCAL_SESSION_H

#include "libbmccmd.h"
#include "libbmccmd/local_session.h"

namespace netcfg {

constexpr int kTimeout = 30;

using LocalSession = libipmi::LocalSession;

// The IPMI LAN channel and the interface name of a LAN interface index;
// false when the BMC does not know the index.
inline bool interface_of(IPMISession *s, int if_index, uint8_t *channel, char *name) {
  if (if_index < 0 || if_index > 0xFF) return false;
  auto index = static_cast<uint8_t>(if_index);
  if (channel && LIBIPMI_HL_GetChannelNum(s, index, channel, kTimeout) != 0) return false;
  if (name && LIBIPMI_HL_GetLANIndex(s, index, name, kTimeout) != 0) return false;
  return true;
}

}  // namespace netcfg

#endif  // NETCFG_LOCAL_SESSION_H
