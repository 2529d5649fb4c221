// The WQL of indication filters and the three event-filter fields it
// stands for.
//
// A filter's query selects CIM_AlertIndication, with no condition or with a
// where clause of conditions joined by "and": PerceivedSeverity=<n> (a CIM
// PerceivedSeverity, 0-7) and AlertingManagedElement=<type>:<number> (sensor
// type and sensor number, one or two hexadecimal digits each).  Keywords
// compare ignoring case, property names exactly; tokens are separated by
// blanks, tabs and carriage returns, and a condition is one token.
//
// Event-filter severity bits and PerceivedSeverity map one to one where the
// event filter has a bit for the value (1, 2, 3, 4, 6, 7); PerceivedSeverity
// 0 and 5 mean "any severity", and a severity of several bits reads as 0.
// A sensor type or number of 0xFF means "any"; the element 00:00 names no
// sensor and is no condition, so a query holding it never compiles.

#ifndef INDICATIONS_WQL_H
#define INDICATIONS_WQL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ind {

// The event-filter fields a query sets.
struct PefCondition {
  uint8_t severity = 0;          // event-filter severity bits, 0 = any
  uint8_t sensor_type = 0xFF;    // 0xFF = any
  uint8_t sensor_number = 0xFF;  // 0xFF = any
  bool operator==(const PefCondition &) const = default;
};

// The longest query a filter keeps (the store's query field).
constexpr std::size_t kMaxQueryLength = 511;

// The query that stands for the fields.
std::string decompile(const PefCondition &condition);

// The fields a query sets, or nothing for a query outside the grammar above
// or longer than kMaxQueryLength.
std::optional<PefCondition> compile(std::string_view query);

}  // namespace ind

#endif  // INDICATIONS_WQL_H
