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

  bool operator==(const DateTime&) const = default;
};

// Parses either form; nullopt for anything malformed (wrong length or
// separators, non-digits, a field out of range, a time before 1970).
std::optional<DateTime> parse_datetime(std::string_view text);

// The text form; nullopt when the value does not fit it (an interval of
// more than 99999999 days, a time after the year 9999).
std::optional<std::string> format_datetime(const DateTime& value);

// The current time, shown in UTC.
DateTime datetime_now();

}  // namespace om::detail

#endif  // OM_SRC_DATETIME_TEXT_H
