// WQL of indication filters: which conditions hold for an alert, and which
// queries are refused.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include "om/broker.h"
#include "om/scope.h"
#include "wql.h"

namespace {

using om::detail::parse_wql;

// Checks WQL parsing and evaluation against one hand-built alert. The first test puts a fixed
// select in front of each where clause, parses it and compares matches() with the expected result,
// so its rows depend on the exact values set here: severity 6, a true Flag, three texts and a
// null. The second test feeds parse_wql malformed queries, which must give no query and an error
// text.
CMPIInstance* alert() {
  const CMPIBroker* b = om::broker();
  CMPIInstance* i =
      CMNewInstance(b, CMNewObjectPath(b, "root/interop", "CIM_AlertIndication", nullptr), nullptr);
  CMPIValue v;
  v.uint16 = 6;
  CMSetProperty(i, "PerceivedSeverity", &v, CMPI_uint16);
  v.boolean = 1;
  CMSetProperty(i, "Flag", &v, CMPI_boolean);
  CMSetProperty(i, "AlertingManagedElement", "01:0e", CMPI_chars);
  CMSetProperty(i, "Description", "Upper Critical - going high", CMPI_chars);
  CMSetProperty(i, "OwningEntity", "ZOQ", CMPI_chars);
  // Present but null, unlike Missing, which is never set; the IS NULL row covers both cases.
  CMSetProperty(i, "Unset", nullptr, CMPI_string);
  return i;
}

TEST(FilterQuery, ConditionsOverAnAlert) {
  om::RequestScope scope;
  const CMPIInstance* a = alert();
  struct Case {
    const char* where;
    bool holds;
  };
  // Rows worth noting: 01:0E is unquoted and still equals the stored 01:0e; the quoted '6' does
  // not equal the number 6, while 0x6 does; Missing fails both = 1 and <> 1, so a null makes
  // either comparison false.
  const Case cases[] = {
      {"", true},
      {"where PerceivedSeverity=6", true},
      {"WHERE PerceivedSeverity = 3", false},
      {"where PerceivedSeverity=6 and AlertingManagedElement=01:0E", true},
      {"where PerceivedSeverity=6 and AlertingManagedElement=01:0f", false},
      {"where PerceivedSeverity > 5 AND PerceivedSeverity <= 6", true},
      {"where PerceivedSeverity >= 7 or OwningEntity = 'ZOQ'", true},
      {"where 6 = PerceivedSeverity", true},
      {"where 7 > PerceivedSeverity", true},
      {"where PerceivedSeverity <> 6", false},
      {"where PerceivedSeverity != 3", true},
      {"where PerceivedSeverity = 0x6", true},
      {"where PerceivedSeverity = '6'", false},
      {"where NOT (PerceivedSeverity = 6)", false},
      {"where not PerceivedSeverity = 3 and (Flag = TRUE or Description = 'x')", true},
      {"where Description = \"Upper Critical - going high\"", true},
      {"where Description < 'V'", true},
      {"where Missing = 1", false},
      {"where Missing <> 1", false},
      {"where Missing IS NULL and Unset is null", true},
      {"where Description IS NOT NULL", true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto q = parse_wql(std::string("SELECT * FROM CIM_AlertIndication ") + c.where, &error);
    // Must stop the test on failure, since q is dereferenced next.
    ASSERT_TRUE(q) << c.where << ": " << error;
    EXPECT_EQ(q->from_class, "CIM_AlertIndication");
    EXPECT_EQ(q->matches(a), c.holds) << c.where;
  }
}

TEST(FilterQuery, QueriesOutsideTheGrammarAreRefused) {
  for (const char* query :
       {"", "SELECT", "SELECT * FROM", "SELECT * CIM_AlertIndication", "DELETE FROM X",
        "SELECT * FROM X WHERE", "SELECT * FROM X WHERE (A = 1", "SELECT * FROM X WHERE A",
        "SELECT * FROM X WHERE A =", "SELECT * FROM X WHERE A = 1 extra",
        "SELECT * FROM X WHERE 'a' = 'b'", "SELECT * FROM X WHERE A = 'open",
        "SELECT * FROM X WHERE A =< 1", "SELECT * FROM X WHERE A IS 1"}) {
    // Fresh for each query, so an earlier message cannot satisfy the non-empty check below.
    std::string error;
    EXPECT_EQ(parse_wql(query, &error), nullptr) << query;
    EXPECT_FALSE(error.empty()) << query;
  }
  std::string error;
  // The accepting counterpart: lowercase keywords and a property list in place of the star.
  auto q = parse_wql("select Description, PerceivedSeverity from CIM_AlertIndication", &error);
  ASSERT_TRUE(q) << error;
  EXPECT_EQ(q->from_class, "CIM_AlertIndication");
}

}  // namespace
