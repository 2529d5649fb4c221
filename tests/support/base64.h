// The base64 of a text, with padding, as HTTP Basic credentials carry it:
// for tests that build Authorization headers by hand.
#ifndef TESTS_SUPPORT_BASE64_H
#define TESTS_SUPPORT_BASE64_H

#include <string>

namespace testing_support {

inline std::string base64(const std::string& in) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : in) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kDigits[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) out += kDigits[(bits << (6 - count)) & 0x3F];
  while (out.size() % 4) out += '=';
  return out;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_BASE64_H
