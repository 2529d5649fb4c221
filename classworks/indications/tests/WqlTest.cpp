// Filter queries to event-filter fields and back, through the two exported
// translations: the grammar's accepted and refused forms, the severity
// mapping both ways, and round trips.

#include <gtest/gtest.h>

#include <string>

#include "IndicationRecords.h"

namespace {

// The three parts of an entry that a query can express. Severity 0 means no severity condition,
// and 0xFF for type or number matches any; the tables below fill the members by position, in this
// order.
struct Fields {
  int severity, type, number;
};

// Builds an entry that is zero except for these fields. FilterConfig gets a nonzero value so that
// a translation that overwrites it is noticed.
PefFilterEntry_T entry(Fields f) {
  PefFilterEntry_T e{};
  e.FilterConfig = 0x80;
  e.EventSeverity = static_cast<uint8_t>(f.severity);
  e.SensorType = static_cast<uint8_t>(f.type);
  e.SensorNum = static_cast<uint8_t>(f.number);
  return e;
}

// ConstructFilterQuery is given no buffer size, so the array must hold the longest query: with
// both conditions that is 92 characters and the terminator. The text is returned as a std::string,
// which outlives the array.
std::string query_of(Fields f) {
  PefFilterEntry_T e = entry(f);
  char text[256];
  ConstructFilterQuery(text, &e);
  return text;
}

// Severity bits do not map in numeric order: 0x04 gives 4, 0x08 gives 3 and 0x10 gives 6. A mask
// with two bits, such as 0x18, gives 0. The sensor condition is left out only when type and number
// are both 0xFF; with one of them set, the other is written as ff.
TEST(Wql, EntriesToQueries) {
  const struct {
    Fields fields;
    const char *query;
  } cases[] = {
      {{0, 0xFF, 0xFF}, "select * from CIM_AlertIndication"},
      {{0x10, 0x01, 0x30},
       "select * from CIM_AlertIndication where PerceivedSeverity=6 and "
       "AlertingManagedElement=01:30"},
      {{0x08, 0x02, 0x10},
       "select * from CIM_AlertIndication where PerceivedSeverity=3 and "
       "AlertingManagedElement=02:10"},
      {{0x18, 0xFF, 0xFF}, "select * from CIM_AlertIndication where PerceivedSeverity=0"},
      {{0, 0x07, 0xFF}, "select * from CIM_AlertIndication where AlertingManagedElement=07:ff"},
      {{0x01, 0xFF, 0xFF}, "select * from CIM_AlertIndication where PerceivedSeverity=1"},
      {{0x02, 0xFF, 0xFF}, "select * from CIM_AlertIndication where PerceivedSeverity=2"},
      {{0x04, 0xFF, 0xFF}, "select * from CIM_AlertIndication where PerceivedSeverity=4"},
      {{0x20, 0xFF, 0xFF}, "select * from CIM_AlertIndication where PerceivedSeverity=7"},
  };
  // query_of returns a std::string, so this compares the characters and not two pointers.
  for (const auto &c : cases) EXPECT_EQ(query_of(c.fields), c.query);
}

// Keywords may be in either case, blanks may be tabs or carriage returns, conditions may come in
// either order, and a hex part may have one digit. Severities 0 and 5 are accepted but store 0,
// the same as no condition. The query with 400 blanks is 459 characters long and so stays within
// the length limit.
TEST(Wql, QueriesToEntries) {
  const std::string select = "select * from CIM_AlertIndication";
  const struct {
    std::string query;
    Fields fields;
  } accepted[] = {
      {select, {0, 0xFF, 0xFF}},
      {"SELECT * FROM CIM_AlertIndication WHERE PerceivedSeverity=7", {0x20, 0xFF, 0xFF}},
      {select + " where PerceivedSeverity=5", {0, 0xFF, 0xFF}},
      {select + " where PerceivedSeverity=0", {0, 0xFF, 0xFF}},
      {select + " where PerceivedSeverity=3", {0x08, 0xFF, 0xFF}},
      {select + " where AlertingManagedElement=07:ff", {0, 0x07, 0xFF}},
      {select + " where AlertingManagedElement=A:B", {0, 0x0A, 0x0B}},
      {select + "\twhere PerceivedSeverity=6 AND\r AlertingManagedElement=01:30",
       {0x10, 0x01, 0x30}},
      {select + " where AlertingManagedElement=04:30 and PerceivedSeverity=2", {0x02, 0x04, 0x30}},
      {select + std::string(400, ' ') + " where PerceivedSeverity=1", {0x01, 0xFF, 0xFF}},
  };
  for (const auto &c : accepted) {
    // Starts from values that differ from the defaults, so a part the query does not mention must
    // be reset, to 0 for severity and 0xFF for the sensor, and not merely left alone.
    PefFilterEntry_T e = entry({0x3F, 0x11, 0x22});
    ASSERT_EQ(CompileQueryAndSeverity(c.query.c_str(), &e), 0) << c.query;
    EXPECT_EQ(e.EventSeverity, c.fields.severity) << c.query;
    EXPECT_EQ(e.SensorType, c.fields.type) << c.query;
    EXPECT_EQ(e.SensorNum, c.fields.number) << c.query;
    EXPECT_EQ(e.FilterConfig, 0x80) << "only the three fields change";
  }
}

// A refusal must come before anything is stored. The query with severity 3 and sensor 00:00 shows
// why: its first condition is valid, yet the severity must stay 0x04 and not become 0x08.
TEST(Wql, RefusedQueriesLeaveTheEntry) {
  const std::string select = "select * from CIM_AlertIndication";
  const std::string refused[] = {
      "",
      "select * from CIM_Alert",
      "select * from CIM_AlertIndicationX where PerceivedSeverity=3",
      "select * from CIM_AlertIndicationwhere PerceivedSeverity=3",
      select + " ",                                 // nothing but a blank
      select + " where",                            // no condition
      select + " where where PerceivedSeverity=3",  // doubled keyword
      select + " where PerceivedSeverity=3 and",    // dangling and
      select + " where and PerceivedSeverity=7",    // and before a condition
      select + " where PerceivedSeverity=3 and and AlertingManagedElement=01:02",
      select + " where PerceivedSeverity=7 AlertingManagedElement=01:02",  // no and
      select + " PerceivedSeverity=7",                                     // no where
      select + " where PerceivedSeverity = 7",  // a condition is one token
      select + " where PerceivedSeverity=",     // no value
      select + " where Severity=3",             // unknown property
      select + " where PerceivedSeverityX=3",   // unknown, prefix of a known one
      select + " where perceivedseverity=3",    // names compare exactly
      select + " where PerceivedSeverity=8",    // out of range
      select + " where PerceivedSeverity=-1",
      select + " where PerceivedSeverity=abc",
      select + " where AlertingManagedElement=100:01",  // more than two digits
      select + " where AlertingManagedElement=01",
      select + " where AlertingManagedElement=0g:01",
      select + " where AlertingManagedElement=00:00",  // names no sensor
      select + " where PerceivedSeverity=3 and AlertingManagedElement=00:00",
      select + " where PerceivedSeverity=3" + std::string(480, ' '),  // over 511 characters
  };
  for (const std::string &q : refused) {
    PefFilterEntry_T e = entry({0x04, 0x11, 0x22});
    EXPECT_EQ(CompileQueryAndSeverity(q.c_str(), &e), -1) << q;
    EXPECT_EQ(e.EventSeverity, 0x04) << q;
    EXPECT_EQ(e.SensorType, 0x11) << q;
    EXPECT_EQ(e.SensorNum, 0x22) << q;
  }
  // Either pointer may be null and gives -1. The second call uses a query that is accepted
  // elsewhere, so only the null entry can cause the refusal.
  PefFilterEntry_T e{};
  EXPECT_EQ(CompileQueryAndSeverity(nullptr, &e), -1);
  EXPECT_EQ(CompileQueryAndSeverity(select.c_str(), nullptr), -1);
}

// Takes severity 0 and the six single bits with five sensor pairs, 35 entries in all. Masks with
// several bits are left out because they cannot come back: 0x18 is written as severity 0 and read
// as 0. Sensor 00:05 belongs here, as only 00:00 is refused.
TEST(Wql, EveryEntryRoundTrips) {
  for (int severity : {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20})
    for (Fields sensor : {Fields{0, 0xFF, 0xFF}, Fields{0, 0x01, 0x30}, Fields{0, 0xFF, 0x07},
                          Fields{0, 0x02, 0xFF}, Fields{0, 0x00, 0x05}}) {
      // The severity inside each sensor entry is a placeholder; the outer loop supplies the real
      // one.
      Fields f{severity, sensor.type, sensor.number};
      std::string q = query_of(f);
      PefFilterEntry_T e{};
      ASSERT_EQ(CompileQueryAndSeverity(q.c_str(), &e), 0) << q;
      EXPECT_EQ(e.EventSeverity, severity) << q;
      EXPECT_EQ(e.SensorType, sensor.type) << q;
      EXPECT_EQ(e.SensorNum, sensor.number) << q;
    }
}

}  // namespace
