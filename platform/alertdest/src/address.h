// The addresses the destination rules judge (see alertdest.h), and the
// BMC's own ones.
#ifndef ALERTDEST_ADDRESS_H
#define ALERTDEST_ADDRESS_H

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace alertdest::detail {

// An IPv4 or IPv6 address.  An IPv6 address that carries an IPv4 address
// is kept as that IPv4 address, so that it is judged as one.
struct Address {
  bool ipv6 = false;
  std::array<uint8_t, 16> bytes{};

  static std::optional<Address> of(const std::string &text);
  static Address of(const sockaddr *sa);
  static Address of_ipv4(const uint8_t (&four)[4]);
  static Address of_ipv6(const uint8_t (&sixteen)[16]);
  bool operator==(const Address &) const = default;
};

// The BMC's own addresses (its LAN channels', and this machine's
// interfaces' but loopback ones, which the loopback rule judges) and the
// broadcast addresses of those interfaces' networks; nothing when the LAN
// channels or the interfaces cannot be read.
struct OwnAddresses {
  std::vector<Address> own, broadcast;
};
std::optional<OwnAddresses> own_addresses();

}  // namespace alertdest::detail

#endif  // ALERTDEST_ADDRESS_H
