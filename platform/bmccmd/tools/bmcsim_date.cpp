// bmcsim-date: the date command of a staged system root, on the simulated
// BMC's clock (BMC_SYSROOT names the root).  It never reads or sets the
// machine's clock setting: the BMC's time is the machine's time shifted by
// the offset the simulated BMC keeps, shown in the BMC's time zone.
//
//   date                           the time, as "Tue Dec 15 04:44:17 GMT+5:30 2026"
//   date -R                        the time in RFC 5322 form, "Tue, 15 Dec 2026 04:44:17 +0530"
//   date MMDDhhmm[[CC]YY][.ss]     sets the BMC's local time, then shows it
//
// An invalid date (month 13, 30 February, ...) is refused with exit status
// 1 and leaves the clock as it was, as the real command does.

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"

namespace {

constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int fail(const std::string &why) {
  std::fprintf(stderr, "date: %s\n", why.c_str());
  return 1;
}

// The zone as GMT+h[:mm], the form the BMC stores.
std::string zone_name(int minutes) {
  int m = minutes < 0 ? -minutes : minutes;
  char text[16];
  if (m % 60)
    std::snprintf(text, sizeof text, "GMT%c%d:%02d", minutes < 0 ? '-' : '+', m / 60, m % 60);
  else
    std::snprintf(text, sizeof text, "GMT%c%d", minutes < 0 ? '-' : '+', m / 60);
  return text;
}

int show(const bmcsim::Clock &clock, bool rfc) {
  std::time_t local = static_cast<std::time_t>(clock.utc + clock.zone_minutes * 60LL);
  std::tm t{};
  if (!gmtime_r(&local, &t)) return fail("the time cannot be shown");
  int m = clock.zone_minutes < 0 ? -clock.zone_minutes : clock.zone_minutes;
  if (rfc)
    std::printf("%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d\n", kDays[t.tm_wday], t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                clock.zone_minutes < 0 ? '-' : '+', m / 60, m % 60);
  else
    std::printf("%s %s %2d %02d:%02d:%02d %s %04d\n", kDays[t.tm_wday], kMonths[t.tm_mon],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, zone_name(clock.zone_minutes).c_str(),
                t.tm_year + 1900);
  return 0;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Reads n digits at text[at] into *value.
bool digits(std::string_view text, std::size_t at, std::size_t n, int *value) {
  if (at + n > text.size()) return false;
  *value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

// MMDDhhmm[[CC]YY][.ss] as local time of the BMC's zone, as seconds since
// 1970 UTC; false when it is not a valid time.
bool parse_setting(std::string_view text, const bmcsim::Clock &now, long long *utc) {
  int second = 0;
  if (std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    if (text.size() - dot != 3 || !digits(text, dot + 1, 2, &second) || second > 59) return false;
    text = text.substr(0, dot);
  }
  int month, day, hour, minute, year;
  if (!digits(text, 0, 2, &month) || !digits(text, 2, 2, &day) || !digits(text, 4, 2, &hour) ||
      !digits(text, 6, 2, &minute))
    return false;
  if (text.size() == 8) {
    std::time_t local = static_cast<std::time_t>(now.utc + now.zone_minutes * 60LL);
    std::tm t{};
    gmtime_r(&local, &t);
    year = t.tm_year + 1900;
  } else if (text.size() == 10 && digits(text, 8, 2, &year)) {
    year += year < 69 ? 2000 : 1900;
  } else if (text.size() != 12 || !digits(text, 8, 4, &year)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in(year, month) || hour > 23 ||
      minute > 59 || year < 1970)
    return false;
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  *utc = static_cast<long long>(timegm(&t)) - now.zone_minutes * 60LL;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  bmcsim::Clock clock;
  std::string error;
  if (!bmcsim::read_clock(&clock, &error)) return fail(error);
  if (argc == 1) return show(clock, false);
  std::string_view arg = argv[1];
  if (argc == 2 && arg == "-R") return show(clock, true);
  if (argc == 2 && !arg.empty() && arg[0] != '-' && arg[0] != '+') {
    long long utc = 0;
    if (!parse_setting(arg, clock, &utc)) return fail("invalid date '" + std::string(arg) + "'");
    if (!bmcsim::set_clock(utc, &error)) return fail("cannot set date: " + error);
    clock.utc = utc;
    return show(clock, false);
  }
  return fail("only date, date -R and date MMDDhhmm[[CC]YY][.ss] are simulated");
}
