// Raw IPv4 and IPv6 addresses as text, for callers that keep 64-byte text
// fields (every form fits: the longest IPv6 text is 45 characters).

#include <arpa/inet.h>

#include <cstdio>

#include "nethelpers.h"

namespace {
constexpr std::size_t kTextSize = 64;
}  // namespace

int ConvertIPnumToStr(const unsigned char *address, int size, char *text) {
  if (!text) return -1;
  text[0] = '\0';
  if (!address || size < 4) return -1;
  std::snprintf(text, kTextSize, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  return 0;
}

int ConvertIP6numToStr(const unsigned char *address, int size, char *text) {
  if (!text) return -1;
  text[0] = '\0';
  if (!address || size < 16) return -1;
  if (!inet_ntop(AF_INET6, address, text, kTextSize)) {
    text[0] = '\0';
    return -1;
  }
  return 0;
}
