// DMTF date-time text: parsing and formatting of both forms.  Calendar
// arithmetic is done on days since the epoch (proleptic Gregorian), so the
// result depends neither on the machine's time zone nor on its C library's
// time functions.

#include "datetime_text.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace om::detail {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 86400;
// The largest count that the eight day digits of the interval form can show.
constexpr std::int64_t kMaxIntervalDays = 99999999;

// Days since 1970-01-01 of a civil date (after H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts the leap day at the very
  // end of a year that starts in March.
  y -= m <= 2;
  // Rounds towards minus infinity, where plain division rounds towards zero. January of year 0
  // gives y = -1 and era (-1 - 399) / 400 = -1, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 2 / 5 + 0 = 0, 1 January gives (153 * 10 + 2) / 5 +
  // 0 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves the zero from 1 March of year 0 to the
  // epoch. For 1970-01-01, y is 1969, era 4, yoe 369 and doe 135080, so 584388 + 135080 - 719468 =
  // 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

// The inverse of days_from_civil, by the same March-based years and eras; a change to one has to
// be mirrored in the other.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For day 0, doe is 135080 and (135080 - 92 + 3
  // - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the following civil year: day 0 has y = 1969 and m = 1, hence
  // 1970.
  return {y + (m <= 2), m, d};
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m has to be 1 to 12, since it indexes the table; parse_datetime checks the month first.
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// The decimal value of text[at, at + n), or -1 when it holds a non-digit.
std::int64_t digits(std::string_view text, std::size_t at, std::size_t n) {
  std::int64_t value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    // Signs and blanks are refused too. The index is not checked against the length, so the caller
    // has to make sure that at + n lies within the text.
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<DateTime> parse_datetime(std::string_view text) {
  // The length test comes first because every fixed position read below depends on it.
  if (text.size() != 25 || text[14] != '.') return std::nullopt;
  const std::int64_t micros = digits(text, 15, 6);
  const std::int64_t hour = digits(text, 8, 2), minute = digits(text, 10, 2),
                     second = digits(text, 12, 2);
  // micros needs no upper limit, as six digits cannot exceed 999999. A second of 60 is refused.
  if (micros < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return std::nullopt;
  const std::int64_t time_of_day = (hour * 60 + minute) * 60 + second;

  if (text[21] == ':') {
    const std::int64_t days = digits(text, 0, 8);
    if (days < 0 || text.substr(22) != "000") return std::nullopt;
    DateTime value;
    value.interval = true;
    // Even 99999999 days come to about 8.64e18 microseconds, which still fits the signed 64-bit
    // product.
    value.micros =
        static_cast<CMPIUint64>((days * kSecondsPerDay + time_of_day) * kMicrosPerSecond + micros);
    return value;
  }

  if (text[21] != '+' && text[21] != '-') return std::nullopt;
  const std::int64_t year = digits(text, 0, 4), month = digits(text, 4, 2),
                     day = digits(text, 6, 2), offset = digits(text, 22, 3);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || offset < 0) return std::nullopt;
  const int signed_offset = static_cast<int>(text[21] == '-' ? -offset : offset);
  const std::int64_t local_seconds =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
          kSecondsPerDay +
      time_of_day;
  // The text gives local time, so the offset is subtracted: 02:00 on 1 January 1970 with +120 is
  // 7200 - 7200 = 0.
  const std::int64_t utc_seconds = local_seconds - std::int64_t{signed_offset} * 60;
  if (utc_seconds < 0) return std::nullopt;  // the binary form cannot hold it
  DateTime value;
  value.offset_minutes = signed_offset;
  value.micros = static_cast<CMPIUint64>(utc_seconds * kMicrosPerSecond + micros);
  // days_from_civil simply adds the day, so 31 April gets the number of 1 May and would be printed
  // as such if the text were not kept.
  if (day > days_in_month(year, static_cast<unsigned>(month))) value.given = text;
  return value;
}

std::optional<std::string> format_datetime(const DateTime& value) {
  // The kept text wins over the binary value, so changing micros or the offset of such a value
  // does not change what is shown.
  if (!value.given.empty()) return value.given;
  const std::uint64_t micros = value.micros % kMicrosPerSecond;
  const std::uint64_t total_seconds = value.micros / kMicrosPerSecond;
  char out[64];
  if (value.interval) {
    const std::uint64_t days = total_seconds / kSecondsPerDay;
    const std::uint64_t rest = total_seconds % kSecondsPerDay;
    // A ninth digit would widen the field and break the fixed length of 25 characters.
    if (days > kMaxIntervalDays) return std::nullopt;
    std::snprintf(
        out, sizeof out, "%08llu%02llu%02llu%02llu.%06llu:000",
        static_cast<unsigned long long>(days), static_cast<unsigned long long>(rest / 3600),
        static_cast<unsigned long long>(rest / 60 % 60), static_cast<unsigned long long>(rest % 60),
        static_cast<unsigned long long>(micros));
    return std::string(out);
  }
  // The offset field has three digits.
  if (value.offset_minutes < -999 || value.offset_minutes > 999) return std::nullopt;
  const std::int64_t local_seconds =
      static_cast<std::int64_t>(total_seconds) + std::int64_t{value.offset_minutes} * 60;
  if (local_seconds < 0) return std::nullopt;
  const std::int64_t days = local_seconds / kSecondsPerDay;
  const std::int64_t rest = local_seconds % kSecondsPerDay;
  const Civil date = civil_from_days(days);
  if (date.year > 9999) return std::nullopt;
  // The sign is printed apart from the magnitude, so -60 becomes -060 with its leading zero.
  std::snprintf(out, sizeof out, "%04lld%02u%02u%02lld%02lld%02lld.%06llu%c%03d",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60), static_cast<unsigned long long>(micros),
                value.offset_minutes < 0 ? '-' : '+',
                value.offset_minutes < 0 ? -value.offset_minutes : value.offset_minutes);
  return std::string(out);
}

DateTime datetime_now() {
  using namespace std::chrono;
  DateTime value;
  value.micros = static_cast<CMPIUint64>(
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
  return value;
}

}  // namespace om::detail
