// Lines of the kernel's TCP connection tables (/proc/net/tcp and tcp6) for
// tests that give a system root its own live connections.

#ifndef NETCFG_TESTS_PROC_NET_H
#define NETCFG_TESTS_PROC_NET_H

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace proc_net {

constexpr int kEstablished = 0x01;
constexpr int kListen = 0x0A;

inline const char kTcpHeading[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";
inline const char kTcp6Heading[] =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// An address as the kernel prints it: each 32-bit word in this machine's
// byte order, in hexadecimal.
inline std::string hex_address(const std::string &text) {
  unsigned char bytes[16] = {};
  bool v4 = inet_pton(AF_INET, text.c_str(), bytes) == 1;
  if (!v4) inet_pton(AF_INET6, text.c_str(), bytes);
  std::string out;
  for (int w = 0; w < (v4 ? 1 : 4); ++w) {
    uint32_t word;
    std::memcpy(&word, bytes + 4 * w, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", word);
    out += hex;
  }
  return out;
}

// One connection line of either table.
inline std::string line(int slot, const std::string &local, int local_port,
                        const std::string &remote, int remote_port, int state) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%4d: %s:%04X %s:%04X %02X 00000000:00000000 00:00000000 00000000     0        0 "
                "%d 1 0000000000000000 20 4 30 10 -1\n",
                slot, hex_address(local).c_str(), local_port, hex_address(remote).c_str(),
                remote_port, state, 10000 + slot);
  return text;
}

}  // namespace proc_net

#endif  // NETCFG_TESTS_PROC_NET_H
