// Date-times: the DMTF text forms, the binary form, and what is refused.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include "om/broker.h"
#include "om/scope.h"
#include "test_support.h"

using om_test::b;
using om_test::str;

namespace {

// Takes date-times from text to a microsecond count and back, and from a count to text. A point in
// time counts from 1970 in UTC, while an interval counts its own length. The table-driven tests
// build each value, compare both forms and repeat the text check on a clone, which they release;
// other objects are left to the fixture's request scope. Refused input shows as a null result
// together with CMPI_RC_ERR_INVALID_PARAMETER.
class OmDateTimeTest : public ::testing::Test {
 protected:
  om::RequestScope scope_;
};

// Microseconds in a second. The 64-bit type keeps products such as 1700000000 * kSecond from
// overflowing an int.
constexpr CMPIUint64 kSecond = 1000000;

TEST_F(OmDateTimeTest, TextAndBinaryFormsAgree) {
  struct Case {
    const char* text;
    // The offset is in minutes: 03:43:20 at +330 is 5 h 30 min ahead, giving 22:13:20 UTC on the
    // day before; 18:43:20 at -210 gives the same instant.
    CMPIUint64 micros;
    // Follows from the 22nd character of the text: a colon marks an interval, a plus or minus sign
    // a point in time.
    bool interval;
  } cases[] = {
      {"19700101000000.000000+000", 0, false},
      {"20231114221320.000000+000", 1700000000 * kSecond, false},
      // The same instant shown in two zones: local time minus the offset.
      {"20231115034320.000000+330", 1700000000 * kSecond, false},
      {"20231114184320.000000-210", 1700000000 * kSecond, false},
      {"20240229235959.999999+000", 1709251199 * kSecond + 999999, false},  // leap day
      {"00000000000100.000000:000", 60 * kSecond, true},
      {"00000000000000.000000:000", 0, true},
      {"00000001020304.000005:000", (86400 + 2 * 3600 + 3 * 60 + 4) * kSecond + 5, true},
      {"99999999235959.999999:000", (99999999ULL * 86400 + 86399) * kSecond + 999999, true},
  };
  for (const Case& c : cases) {
    CMPIStatus rc;
    CMPIDateTime* dt = CMNewDateTimeFromChars(b(), c.text, &rc);
    // Ends the test on failure, because the lines below use dt.
    ASSERT_EQ(rc.rc, CMPI_RC_OK) << c.text;
    EXPECT_EQ(CMGetBinaryFormat(dt, nullptr), c.micros) << c.text;
    EXPECT_EQ(CMIsInterval(dt, nullptr), c.interval ? 1 : 0) << c.text;
    // The zone survives too: a text given at +330 is not rewritten to UTC.
    EXPECT_EQ(str(CMGetStringFormat(dt, nullptr)), c.text) << "text comes back unchanged";
    CMPIDateTime* copy = CMClone(dt, nullptr);
    EXPECT_EQ(str(CMGetStringFormat(copy, nullptr)), c.text);
    CMRelease(copy);
  }
}

// A date that does not exist in its month is well formed: it reaches
// whoever reads it as it was given (who may refuse it), while its binary
// form counts on past the month's end.
TEST_F(OmDateTimeTest, DatesThatDoNotExistKeepTheirText) {
  struct Case {
    const char* text;
    // 29 February 2026 at noon counts as 1 March at noon. 31 April at midnight, +060, becomes 1
    // May local time and so 23:00 UTC on 30 April.
    CMPIUint64 micros;  // the day after the month's last
  } cases[] = {
      {"20260229120000.000000+000", 1772366400 * kSecond},  // 1 March 2026
      {"20230230221320.000000+000", 1677795200 * kSecond},  // 2 March 2023
      {"20260431000000.000000+060", 1777590000 * kSecond},  // 1 May 2026, an hour ahead
  };
  for (const Case& c : cases) {
    CMPIStatus rc;
    CMPIDateTime* dt = CMNewDateTimeFromChars(b(), c.text, &rc);
    ASSERT_EQ(rc.rc, CMPI_RC_OK) << c.text;
    EXPECT_EQ(str(CMGetStringFormat(dt, nullptr)), c.text);
    EXPECT_EQ(CMGetBinaryFormat(dt, nullptr), c.micros) << c.text;
    CMPIDateTime* copy = CMClone(dt, nullptr);
    EXPECT_EQ(str(CMGetStringFormat(copy, nullptr)), c.text);
    CMRelease(copy);
    CMPIObjectPath* op = om_test::path("root/cimv2", "X");
    // The macro takes the address of the value, here the address of the pointer. The key text
    // keeps the impossible date as given.
    CMAddKey(op, "When", &dt, CMPI_dateTime);
    EXPECT_EQ(om_test::text(op), std::string("root/cimv2:X.When=\"") + c.text + "\"");
  }
}

TEST_F(OmDateTimeTest, BinaryValuesAreShownInUtcOrAsIntervals) {
  CMPIDateTime* at = CMNewDateTimeFromBinary(b(), 1700000000 * kSecond, 0, nullptr);
  EXPECT_EQ(str(CMGetStringFormat(at, nullptr)), "20231114221320.000000+000");
  // 300 seconds are 5 minutes, which land in the minutes field of the interval.
  CMPIDateTime* span = CMNewDateTimeFromBinary(b(), 300 * kSecond, 1, nullptr);
  EXPECT_EQ(str(CMGetStringFormat(span, nullptr)), "00000000000500.000000:000");
  CMPIStatus rc;
  // The largest 64-bit count spans more than half a million years, beyond a four-digit year.
  EXPECT_EQ(CMNewDateTimeFromBinary(b(), ~0ULL, 0, &rc), nullptr) << "after the year 9999";
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  // One day more than the eight-digit day field can hold, 99999999. The product still fits in 64
  // bits, so the range check sees the true value.
  EXPECT_EQ(CMNewDateTimeFromBinary(b(), 100000000ULL * 86400 * kSecond, 1, &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);

  CMPIDateTime* now = CMNewDateTime(b(), &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_FALSE(CMIsInterval(now, nullptr));
  // A lower bound in November 2023 tells a real clock reading from a zero or a count in the wrong
  // unit.
  EXPECT_GT(CMGetBinaryFormat(now, nullptr), 1700000000 * kSecond);
}

TEST_F(OmDateTimeTest, MalformedTextIsRefused) {
  // Each row breaks one rule and is otherwise well formed, so a failure points at the check
  // concerned. The 1970 row lies one minute before the epoch, which an unsigned count cannot
  // express.
  const char* bad[] = {
      "",
      "20231114221320.000000+00",    // 24 characters
      "20231114221320.000000+0000",  // 26
      "20231114221320,000000+000",   // separator
      "20231114221320.000000*000",   // sign
      "2023111422132x.000000+000",   // digit
      "20231314221320.000000+000",   // month 13
      "20231100221320.000000+000",   // day 0
      "20230232221320.000000+000",   // day 32
      "20231114241320.000000+000",   // hour 24
      "20231114226020.000000+000",   // minute 60
      "20231114221360.000000+000",   // second 60
      "19700101000000.000000+001",   // before 1970 in UTC
      "00000000240000.000000:000",   // interval hour 24
      "00000000000000.000000:001",   // interval suffix
      "0000000000000*.000000:000",   // wildcards are not supported
  };
  for (const char* text : bad) {
    CMPIStatus rc;
    EXPECT_EQ(CMNewDateTimeFromChars(b(), text, &rc), nullptr) << text;
    EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER) << text;
  }
  CMPIStatus rc;
  EXPECT_EQ(CMNewDateTimeFromChars(b(), nullptr, &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);
}

TEST_F(OmDateTimeTest, DateTimesAsPropertiesAndKeys) {
  CMPIDateTime* dt = CMNewDateTimeFromChars(b(), "00000000000100.000000:000", nullptr);
  CMPIInstance* inst = CMNewInstance(b(), om_test::path("root/cimv2", "X"), nullptr);
  ASSERT_EQ(CMSetProperty(inst, "Timeout", &dt, CMPI_dateTime).rc, CMPI_RC_OK);
  // Released before the property is read, which proves that the instance holds a copy of its own.
  CMRelease(dt);
  CMPIData d = CMGetProperty(inst, "Timeout", nullptr);
  ASSERT_EQ(d.type, CMPI_dateTime);
  EXPECT_EQ(CMGetBinaryFormat(d.value.dateTime, nullptr), 60 * kSecond);

  CMPIObjectPath* op = om_test::path("root/cimv2", "X");
  CMPIDateTime* key = CMNewDateTimeFromChars(b(), "20231114221320.000000+000", nullptr);
  CMAddKey(op, "When", &key, CMPI_dateTime);
  EXPECT_EQ(om_test::text(op), "root/cimv2:X.When=\"20231114221320.000000+000\"");
}

}  // namespace
