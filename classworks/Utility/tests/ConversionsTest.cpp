// The BMC access and conversion helpers: IPv4 and MAC texts, the linear
// reading conversion, comma lists, Device ID bytes, the sensor DeviceID
// parse and the entity-to-package table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BmcAccess.h"
#include "FirmwareInfo.h"
#include "test_root.h"

namespace {

// The table pins which dots IsValidIP tolerates: one leading dot is accepted, so ".1.2.3.4"
// passes, while a trailing dot or an empty part fails. ".1.2.3" fails because three parts remain
// after the leading dot. The result is 0 for a valid text and -1 otherwise, not a boolean.
TEST(Conversions, IsValidIP) {
  struct Case {
    const char *text;
    int result;
  } cases[] = {
      {"0.0.0.0", 0},    {"255.255.255.255", 0}, {"10.0.0.1", 0},   {".1.2.3.4", 0},
      {"256.1.1.1", -1}, {"1.2.3", -1},          {"1.2.3.4.5", -1}, {"1..2.3", -1},
      {"1.2.3.4.", -1},  {"1.2.3.a", -1},        {"", -1},          {"1.2.3.4444444444", -1},
      {".1.2.3", -1},    {"-1.2.3.4", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(IsValidIP(c.text), c.result) << c.text;
  EXPECT_EQ(IsValidIP(nullptr), -1);
}

// The factors travel as decimal text, so the packed exponent byte 0xE0 goes into slot 2 as "224".
// The slot numbers are the layout PH_ConvertReading reads and must change together with it.
ReadingFactorText factors(int exponents, int format, int m, int b) {
  ReadingFactorText f;
  // Zeroing first makes the slots that are not written below read as empty strings.
  std::memset(&f, 0, sizeof f);
  std::snprintf(f.slot[2], sizeof f.slot[2], "%d", exponents);
  std::snprintf(f.slot[3], sizeof f.slot[3], "%d", format);
  std::snprintf(f.slot[4], sizeof f.slot[4], "%d", m);
  std::snprintf(f.slot[5], sizeof f.slot[5], "%d", b);
  return f;
}

// The rows bear out value = (m * raw + b * 10^low) * 10^high, where low and high are the signed
// 4-bit halves of the exponent byte. For 0x1F, high is 1 and low is -1: (2 * 10 + 3 * 0.1) * 10 =
// 203. For 0xE0, high is -2, so 123 becomes 1.23.
TEST(Conversions, ConvertReading) {
  struct Case {
    int exponents, format, m, b;
    const char *raw;
    int rc;
    float value;
  } cases[] = {
      {0x00, 0, 2, 0, "100", 0, 200.0f}, {0x00, 2, 1, 0, "254", 0, -2.0f},  // two's complement 0xFE
      {0x00, 1, 1, 0, "254", 0, -1.0f},                                     // one's complement 0xFE
      {0x00, 0, 1, 0, "254", 0, 254.0f},                                    // unsigned
      {0xE0, 0, 1, 0, "123", 0, 1.23f},                                     // result exponent -2
      {0x01, 0, 1, 5, "0", 0, 50.0f},    // offset exponent 1: B * 10
      {0x1F, 0, 2, 3, "10", 0, 203.0f},  // (2*10 + 3*10^-1) * 10^1
      {0x00, 3, 1, 0, "77", -1, 77.0f},  // unknown format: the raw value
  };
  for (const auto &c : cases) {
    ReadingFactorText f = factors(c.exponents, c.format, c.m, c.b);
    // No row expects -999, so a conversion that leaves its output unwritten is noticed. That
    // includes the unknown format, which returns -1 and still delivers the raw value.
    float value = -999.0f;
    EXPECT_EQ(PH_ConvertReading(&f, c.raw, &value), c.rc) << c.raw;
    EXPECT_NEAR(value, c.value, 1e-4f) << "raw " << c.raw << " exponents " << c.exponents;
  }
}

// Takes over what PH_GetArrayCount allocated: each item is copied and freed, then the array
// itself. A null slot becomes "(none)", which keeps it distinct from an empty string.
std::vector<std::string> split(const char *text, int *rc, uint16_t *count) {
  char **items = nullptr;
  *rc = PH_GetArrayCount(text, &items, count);
  std::vector<std::string> out;
  // Items are touched only after a successful call with an array; free accepts the null slots.
  for (uint16_t i = 0; *rc == 0 && items && i < *count; ++i) {
    out.push_back(items[i] ? items[i] : "(none)");
    std::free(items[i]);
  }
  std::free(items);
  return out;
}

TEST(Conversions, GetArrayCount) {
  int rc = 0;
  uint16_t count = 9;
  EXPECT_EQ(split(" a, b", &rc, &count), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(split("", &rc, &count).empty());
  // The variable still held 2 from the call before, so this shows that the count is written for an
  // empty text too.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(split("solo", &rc, &count), (std::vector<std::string>{"solo"}));
  EXPECT_EQ(split("a,,b", &rc, &count), (std::vector<std::string>{"a", "b", "(none)"}));
  EXPECT_EQ(count, 3) << "a count of commas plus one, with empty slots left none";
  // One comma gives two slots. The empty first part is skipped, "x " moves into slot 0 with its
  // leading tab dropped and its trailing space kept, and slot 1 stays null.
  EXPECT_EQ(split(",\tx ", &rc, &count), (std::vector<std::string>{"x ", "(none)"}));
  EXPECT_TRUE(split(nullptr, &rc, &count).empty());
  // This is the result of the null text above: success with no items, not an error.
  EXPECT_EQ(rc, 0);
}

TEST(Conversions, DeviceIdBytesAndAddresses) {
  // Sixteen bytes, so index 15 is the last and index 16 is just past the end. Both a missing byte
  // and a real zero byte read as 0, so callers cannot tell them apart by the value.
  const char *id = "20 01 03 52 02 bf 8a 0b 00 10 01 00 00 00 00 ff";
  EXPECT_EQ(GetValueAtIndexFromDeviceID(id, 0), 0x20);
  EXPECT_EQ(GetValueAtIndexFromDeviceID(id, 15), 0xff);
  EXPECT_EQ(GetValueAtIndexFromDeviceID(id, 16), 0);
  EXPECT_EQ(GetValueAtIndexFromDeviceID("20 01", 5), 0) << "a byte missing from the text";
  EXPECT_EQ(GetValueAtIndexFromDeviceID(nullptr, 0), 0);

  const unsigned char mac[6] = {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0xaf};
  char text[32] = {};
  ConvertIPorMACnumToStr(mac, 0, text, ":");
  EXPECT_STREQ(text, "001B2C3D4EAF") << "the ':' separator writes no colons";
  // The "." separator selects the IPv4 form: only the first four bytes are used, in decimal, 0x1b
  // giving 27 and 0x3d giving 61.
  ConvertIPorMACnumToStr(mac, 0, text, ".");
  EXPECT_STREQ(text, "0.27.44.61");
  ConvertMACNumToMACFormatStr(mac, text);
  EXPECT_STREQ(text, "00:1B:2C:3D:4E:AF");
  unsigned char back[6] = {};
  // Reads back the colon form that the call above left in text, so the order of these steps
  // matters.
  EXPECT_EQ(ConvertStrToMAC(text, back), 0);
  EXPECT_EQ(std::memcmp(back, mac, 6), 0);
  EXPECT_EQ(ConvertStrToMAC("00:1B:2C", back), -1);
  EXPECT_EQ(GetMACAddress("001b2c3d4eaf", back), 0);
  EXPECT_EQ(std::memcmp(back, mac, 6), 0);
  EXPECT_EQ(GetMACAddress("001b2c", back), -1);
  unsigned char ip[4] = {};
  EXPECT_EQ(PH_ConvertStrToIP("192.168.300.1", ip), 0);
  // 300 is 0x12C, so 0x2C (44) is stored and the call still returns 0. Unlike IsValidIP, this
  // conversion checks the number of parts but not the range of each.
  EXPECT_EQ(ip[2], 300 & 0xFF) << "the low byte of each part";
  EXPECT_EQ(PH_ConvertStrToIP("1.2.3", ip), -1);
}

TEST(Conversions, SensorDeviceIdAndPackages) {
  SensorDeviceIdFields f;
  EXPECT_EQ(PH_Parse_Sensor_DeviceID("32.1.3.1.1:tail", &f), 0);
  EXPECT_STREQ(f.field[1], "1");
  EXPECT_STREQ(f.field[4], "1:t") << "the sixth-field pattern reads on past the colon, cut to 3";
  std::string overlong = std::string(500, '9') + "." + std::string(500, '8');
  EXPECT_EQ(PH_Parse_Sensor_DeviceID(overlong.c_str(), &f), 0);
  EXPECT_STREQ(f.field[0], "999") << "fields are cut to their slots";
  // The fields still hold the digits of the overlong text, so the empty string expected next shows
  // that a null text clears them while returning 0.
  EXPECT_EQ(PH_Parse_Sensor_DeviceID(nullptr, &f), 0);
  EXPECT_STREQ(f.field[0], "");

  struct Case {
    int entity;
    int type;
    const char *name;
  } cases[] = {{4, 15, nullptr},       {23, 3, "System Chassis"}, {28, 1, "Device bayn "},
               {7, 1, "System Board"}, {33, 0, nullptr},          {200, 0, nullptr},
               {-1, 0, nullptr}};
  for (const auto &c : cases) {
    int type = -1;
    // A row with a null name expects this text to survive: the name buffer is left alone when the
    // entity has no name, while the type is written in every row.
    char name[64] = "untouched";
    EXPECT_EQ(PH_GetPackageTypeAndName(c.entity, &type, name), 0);
    EXPECT_EQ(type, c.type) << c.entity;
    EXPECT_STREQ(name, c.name ? c.name : "untouched") << c.entity;
  }

  int a = 0, b = 0;
  EXPECT_EQ(ParseDeviceId("12:34", &a, &b), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(ParseDeviceId("12", &a, &b), -1);
}

// The one decoding of a firmware revision: the minor revision is BCD.
TEST(Conversions, FirmwareRevisionOfGetDeviceId) {
  // 0x14 has two decimal digits and gives 1 * 10 + 4 = 14. In 0x1A the low digit is not decimal,
  // so the whole byte counts as 26; 0xA1 likewise gives 161. The major byte drops bit 7, so 0x82
  // gives 2.
  struct Case {
    uint8_t byte3, byte4;
    int major, minor;
  } cases[] = {
      {0x02, 0x14, 2, 14},  {0x82, 0x14, 2, 14},  // bit 7 of the major byte is not the version
      {0x01, 0x00, 1, 0},   {0x7F, 0x99, 127, 99},
      {0x03, 0x09, 3, 9},   {0x01, 0x1A, 1, 26},  // not BCD: taken as it stands
      {0x01, 0xA1, 1, 161},
  };
  for (const Case &c : cases) {
    GetDevIDRes_T answer{};
    answer.FirmwareRevision1 = c.byte3;
    answer.FirmwareRevision2 = c.byte4;
    const cw::FirmwareRevision r = cw::firmware_revision(answer);
    // The cast prints the byte as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(r.major, c.major) << int(c.byte3);
    EXPECT_EQ(r.minor, c.minor) << int(c.byte4);
  }
}

TEST(Conversions, DhcpServerFile) {
  // The root starts without the lease file, and write places it below this root rather than in the
  // machine's own /tmp.
  testing_support::TestRoot root;
  EXPECT_EQ(PH_IsDHCPServerAddressFilePresent("eth0"), 0);
  root.write("/tmp/eth0.dhcpv6", "fe80::1\n");
  EXPECT_EQ(PH_IsDHCPServerAddressFilePresent("eth0"), 1);
  EXPECT_EQ(PH_IsDHCPServerAddressFilePresent(nullptr), 0);
}

}  // namespace
