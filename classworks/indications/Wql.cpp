// Translating filter queries to and from the event-filter fields (see
// Wql.h), and the two exported C forms the filter class and outside code
// call.

#include "Wql.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "IndicationRecords.h"
#include "bmc/text.h"

namespace ind {
namespace {

// Queries must match this text blank for blank, although its letters compare ignoring case; a
// second blank inside the select is refused.
constexpr std::string_view kSelect = "select * from CIM_AlertIndication";
constexpr std::string_view kSeverity = "PerceivedSeverity";
constexpr std::string_view kElement = "AlertingManagedElement";

// Event-filter severity bit and PerceivedSeverity value.
struct SeverityPair {
  uint8_t bit;
  int perceived;
};
// The values do not follow the bit order: 0x04 is 4 but 0x08 is 3. Both directions therefore
// search this table instead of computing the value.
constexpr SeverityPair kSeverities[] = {{0x01, 1}, {0x02, 2}, {0x04, 4},
                                        {0x08, 3}, {0x10, 6}, {0x20, 7}};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The tokens are views into text, so they may not outlive the query they were cut from.
std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// A whole number in the given base, within limit.
std::optional<unsigned> number_of(std::string_view text, int base, unsigned limit) {
  unsigned value = 0;
  const char *end = text.data() + text.size();
  // from_chars takes neither a sign nor a base prefix. "0x1" in base 16 stops at the x, so stop
  // differs from end and the text is refused.
  auto [stop, ec] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || ec != std::errc() || stop != end || value > limit) return std::nullopt;
  return value;
}

std::optional<uint8_t> severity_bit(std::string_view value) {
  // Digits only, one PerceivedSeverity value (0-7).
  if (value.size() > 3) return std::nullopt;
  std::optional<unsigned> n = number_of(value, 10, 7);
  if (!n) return std::nullopt;
  for (const SeverityPair &p : kSeverities)
    if (p.perceived == static_cast<int>(*n)) return p.bit;
  // 0 and 5 have no bit but are valid. They return 0, which compile counts as a condition, unlike
  // nullopt, which refuses the query.
  return uint8_t{0};
}

// "<type>:<number>", one or two hexadecimal digits each.
bool element_of(std::string_view value, uint8_t *type, uint8_t *number) {
  std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view t = value.substr(0, colon), n = value.substr(colon + 1);
  if (t.size() > 2 || n.size() > 2) return false;
  // An empty half, as in ":5", fails in number_of. Both halves are parsed before either output is
  // written.
  std::optional<unsigned> tv = number_of(t, 16, 0xFF), nv = number_of(n, 16, 0xFF);
  if (!tv || !nv) return false;
  *type = static_cast<uint8_t>(*tv);
  *number = static_cast<uint8_t>(*nv);
  return true;
}

}  // namespace

// Severity 0x10 with sensor 01:01 gives "select * from CIM_AlertIndication where
// PerceivedSeverity=6 and AlertingManagedElement=01:01".
std::string decompile(const PefCondition &c) {
  std::string query(kSelect);
  // Only the pair FF and FF drops the condition. One 0xFF alone is written as "ff", which compile
  // reads back as 0xFF.
  bool any_sensor = c.sensor_type == 0xFF && c.sensor_number == 0xFF;
  if (c.severity == 0 && any_sensor) return query;
  query += " where";
  if (c.severity != 0) {
    int perceived = 0;
    for (const SeverityPair &p : kSeverities)
      if (p.bit == c.severity) perceived = p.perceived;
    query += " " + std::string(kSeverity) + "=" + std::to_string(perceived);
  }
  if (any_sensor) return query;
  if (c.severity != 0) query += " and";
  char element[8];
  std::snprintf(element, sizeof element, "%02x:%02x", c.sensor_type, c.sensor_number);
  return query + " " + std::string(kElement) + "=" + element;
}

std::optional<PefCondition> compile(std::string_view query) {
  PefCondition c;
  if (query.size() > kMaxQueryLength || query.size() < kSelect.size() ||
      !bmc::equal_ignoring_case(query.substr(0, kSelect.size()), kSelect))
    return std::nullopt;
  std::string_view rest = query.substr(kSelect.size());
  if (rest.empty()) return c;
  // The class name ends the select: what follows starts with a separator.
  if (!is_separator(rest[0])) return std::nullopt;
  std::vector<std::string_view> tokens = tokens_of(rest);
  // Blanks alone after the select are refused, while the bare select has already compiled above.
  if (tokens.empty()) return std::nullopt;

  // The two counts enforce alternation: they are equal before a condition, and conditions is one
  // ahead before an "and". Two joined conditions end with conditions 2 and ands 1.
  int conditions = 0, ands = 0;
  bool where = false;
  for (std::string_view token : tokens) {
    if (bmc::equal_ignoring_case(token, "where")) {
      if (where) return std::nullopt;
      where = true;
      continue;
    }
    if (bmc::equal_ignoring_case(token, "and")) {
      if (++ands != conditions) return std::nullopt;
      continue;
    }
    // A blank around the equals sign splits the condition, leaving a token without "=" that is
    // refused here.
    std::size_t eq = token.find('=');
    if (!where || eq == std::string_view::npos) return std::nullopt;
    std::string_view name = token.substr(0, eq), value = token.substr(eq + 1);
    bool counts = true;
    if (name == kSeverity) {
      std::optional<uint8_t> bit = severity_bit(value);
      if (!bit) return std::nullopt;
      c.severity = *bit;
    } else if (name == kElement) {
      uint8_t type = 0, number = 0;
      if (!element_of(value, &type, &number)) return std::nullopt;
      // The element 00:00 changes neither the fields nor the count, so the alternation check fails
      // later.
      counts = type != 0 || number != 0;
      if (counts) {
        c.sensor_type = type;
        c.sensor_number = number;
      }
    } else {
      return std::nullopt;
    }
    if (counts) {
      if (conditions != ands) return std::nullopt;
      ++conditions;
    }
  }
  // This refuses a lone "where" (0 against 1) and a trailing "and" (1 against 2).
  if (conditions != ands + 1) return std::nullopt;
  return c;
}

}  // namespace ind

void ConstructFilterQuery(char *query, const PefFilterEntry_T *entry) {
  if (!query || !entry) return;
  try {
    std::string text = ind::decompile({entry->EventSeverity, entry->SensorType, entry->SensorNum});
    std::snprintf(query, 256, "%s", text.c_str());
  } catch (...) {
    // An exception must not reach a C caller, so a failure leaves an empty query.
    query[0] = '\0';
  }
}

int CompileQueryAndSeverity(const char *query, PefFilterEntry_T *entry) {
  if (!query || !entry) return -1;
  try {
    std::optional<ind::PefCondition> c = ind::compile(query);
    if (!c) return -1;
    // The entry is written only after the whole query has compiled; a refused query leaves it
    // unchanged.
    entry->EventSeverity = c->severity;
    entry->SensorType = c->sensor_type;
    entry->SensorNum = c->sensor_number;
    return 0;
  } catch (...) {
    return -1;
  }
}
