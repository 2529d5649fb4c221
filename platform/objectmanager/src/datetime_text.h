// DMTF date-time values and their 25-character text forms:
//   absolute  yyyymmddhhmmss.mmmmmmsutc  (local time; s is + or -, utc the
//             offset from UTC in minutes)
//   interval  ddddddddhhmmss.mmmmmm:000
// The binary form is microseconds since 1970-01-01 00:00:00 UTC for an
// absolute time and a length in microseconds for an interval.
#ifndef OM_SRC_DATETIME_TEXT_H
#define OM_SRC_DATETIME_TEXT_H

#include <cmpidt.h>

#include <optional>
#include <string>
#include <string_view>

namespace om::detail {

struct DateTime {
  CMPIUint64 micros = 0;
  bool interval = false;
  int offset_minutes = 0;  // absolute times: the offset the text is shown in
  // The text of a date that does not exist in its month (31 April, 29
  // February of a common year), shown as it was given; its binary form
  // counts on past the month's end (29 February 2026 is 1 March).  Empty
  // for every other value, whose text the binary form gives back.
  std::string given;

  bool operator==(const DateTime&) const = default;
};

// Parses either form; nullopt for anything malformed (wrong length or
// separators, non-digits, a field out of range, a time before 1970).  A day
// of 1 to 31 is in range in any month: whether the date exists is for
// whoever reads the value to judge.
std::optional<DateTime> parse_datetime(std::string_view text);

// The text form; nullopt when the value does not fit it (an interval of
// more than 99999999 days, a time after the year 9999).
std::optional<std::string> format_datetime(const DateTime& value);

// The current time, shown in UTC.
DateTime datetime_now();

}  // namespace om::detail

#endif  // OM_SRC_DATETIME_TEXT_H
