// The BMC's own addresses (see address.h): its LAN channels' over a local
// IPMI session, as the network classes walk them (the bond's channel alone
// when the interfaces are bonded), and this machine's interfaces.

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "address.h"
#include "hookgate.h"
#include "libbmccmd/local_session.h"

namespace alertdest::detail {
namespace {

constexpr int kTimeout = libipmi::LocalSession::kTimeout;

// The LAN channels' numbers, or nothing when they cannot be read.
std::optional<std::vector<uint8_t>> lan_channels(IPMISession *s) {
  BondStatus_T bond{};
  // When bonded, the bond's channel replaces the whole list. A bond query that fails is not
  // treated as an error but leads to the LAN count below, as an unbonded BMC does.
  if (CIM_IsBondEnabled(s, &bond, kTimeout) == 0 && bond.Enabled == 1) {
    uint8_t channel = 0;
    if (CIM_GetChannelNum(s, bond.BondIndex, &channel, kTimeout) != 0) return std::nullopt;
    return std::vector<uint8_t>{channel};
  }
  uint8_t count = 0;
  uint8_t indexes[LIBIPMI_MAX_LAN_INTERFACES] = {};
  if (CIM_GetLANCount(s, &count, indexes, kTimeout) != 0) return std::nullopt;
  std::vector<uint8_t> channels;
  // The count comes from the callee, so it is capped at the size of indexes before it is used to
  // read that array.
  for (int i = 0; i < std::min<int>(count, LIBIPMI_MAX_LAN_INTERFACES); ++i) {
    uint8_t channel = 0;
    // One unreadable channel gives up the whole list. A shorter list would let that channel's
    // address pass as foreign.
    if (CIM_GetChannelNum(s, indexes[i], &channel, kTimeout) != 0) return std::nullopt;
    channels.push_back(channel);
  }
  return channels;
}

bool add_lan_addresses(std::vector<Address> *own) {
  libipmi::LocalSession session;
  // On this and the later failures *own may hold only some of the addresses, so the caller must
  // discard it.
  if (!session.open()) return false;
  IPMISession *s = session.get();
  std::optional<std::vector<uint8_t>> channels = lan_channels(s);
  if (!channels) return false;
  for (uint8_t channel : *channels) {
    uint8_t v4[4] = {};
    if (CIM_GetIPv4Address(s, v4, channel, kTimeout) != 0) return false;
    own->push_back(Address::of_ipv4(v4));
    IPv6AddressBlock_T block{};
    uint8_t n = 0;
    if (CIM_GetAllIPv6Addresses(s, channel, &block, &n, kTimeout) != 0) return false;
    for (int i = 0; i < std::min<int>(n, LIBIPMI_MAX_IPV6_ADDRESSES); ++i)
      own->push_back(Address::of_ipv6(block.Address[i]));
  }
  return true;
}

bool inet(const sockaddr *sa) {
  // getifaddrs may report an interface with no address, or with one of another family, and
  // Address::of reads any family but AF_INET as IPv6.
  return sa && (sa->sa_family == AF_INET || sa->sa_family == AF_INET6);
}

}  // namespace

std::optional<OwnAddresses> own_addresses() {
  OwnAddresses out;
  // Done before getifaddrs, so this early return has no interface list to free.
  if (!add_lan_addresses(&out.own)) return std::nullopt;
  ifaddrs *interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return std::nullopt;
  for (const ifaddrs *i = interfaces; i; i = i->ifa_next) {
    if (!inet(i->ifa_addr) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    out.own.push_back(Address::of(i->ifa_addr));
    // The flag has to be checked first: on Linux ifa_broadaddr shares its storage with the peer
    // address of a point-to-point link, which would otherwise be listed as a broadcast address.
    if ((i->ifa_flags & IFF_BROADCAST) && inet(i->ifa_broadaddr))
      out.broadcast.push_back(Address::of(i->ifa_broadaddr));
  }
  freeifaddrs(interfaces);
  return out;
}

}  // namespace alertdest::detail
