// IP addresses as the port lists compare them: parsed from text, with an
// IPv4 address that reaches an IPv6 socket (::ffff:a.b.c.d) taken as the
// IPv4 address it is.

#ifndef NETCFG_ADDRESS_H
#define NETCFG_ADDRESS_H

#include <arpa/inet.h>

#include <cstring>
#include <optional>
#include <string>

namespace netcfg {

struct Address {
  int family = AF_INET;
  unsigned char bytes[16] = {};

  bool operator==(const Address &other) const {
    return family == other.family &&
           std::memcmp(bytes, other.bytes, family == AF_INET ? 4 : 16) == 0;
  }
  bool is_unspecified() const {
    static constexpr unsigned char zero[16] = {};
    return std::memcmp(bytes, zero, family == AF_INET ? 4 : 16) == 0;
  }
  std::string text() const {
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, bytes, out, sizeof out);
    return out;
  }
};

inline std::optional<Address> parse_address(const std::string &text) {
  Address a;
  if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) return a;
  a.family = AF_INET6;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes) != 1) return std::nullopt;
  static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(a.bytes, mapped, sizeof mapped) == 0) {
    Address v4;
    std::memcpy(v4.bytes, a.bytes + 12, 4);
    return v4;
  }
  return a;
}

}  // namespace netcfg

#endif  // NETCFG_ADDRESS_H
