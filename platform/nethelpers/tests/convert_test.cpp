// The address converters: dotted decimal, compressed IPv6, and refusal of
// short or missing input without writing past the 64-byte text.

#include <gtest/gtest.h>

#include <cstring>

#include "nethelpers.h"

namespace {

TEST(Convert, IPv4) {
  const unsigned char address[4] = {192, 168, 0, 255};
  char text[64];
  EXPECT_EQ(ConvertIPnumToStr(address, 4, text), 0);
  EXPECT_STREQ(text, "192.168.0.255");
  const unsigned char zero[4] = {};
  EXPECT_EQ(ConvertIPnumToStr(zero, 4, text), 0);
  EXPECT_STREQ(text, "0.0.0.0");
}

TEST(Convert, IPv6Forms) {
  struct Case {
    unsigned char bytes[16];
    const char *text;
  } cases[] = {
      {{}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "fe80::1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1}, "::ffff:10.0.0.1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x11, 0x22, 0x33,
        0x44},
       "2001:db8:1234:5678:9abc:def0:1122:3344"},
  };
  for (const auto &c : cases) {
    char text[64];
    EXPECT_EQ(ConvertIP6numToStr(c.bytes, 16, text), 0);
    EXPECT_STREQ(text, c.text);
  }
  // Callers that pass their 64-byte output size instead of the address size
  // still get the 16 address bytes read, no more.
  char text[64];
  EXPECT_EQ(ConvertIP6numToStr(cases[2].bytes, 64, text), 0);
  EXPECT_STREQ(text, "fe80::1");
}

TEST(Convert, RefusesShortOrMissingInput) {
  const unsigned char address[16] = {1, 2, 3, 4};
  char text[64];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(ConvertIPnumToStr(address, 3, text), -1);
  EXPECT_STREQ(text, "");
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(ConvertIP6numToStr(address, 15, text), -1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ConvertIPnumToStr(nullptr, 4, text), -1);
  EXPECT_EQ(ConvertIP6numToStr(nullptr, 16, text), -1);
  EXPECT_EQ(ConvertIPnumToStr(address, 4, nullptr), -1);
  EXPECT_EQ(ConvertIP6numToStr(address, 16, nullptr), -1);
}

}  // namespace
