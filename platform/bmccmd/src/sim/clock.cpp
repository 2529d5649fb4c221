// The BMC's clock: an offset from the machine's clock kept in the state
// (setting "clock_offset", seconds), shown in the BMC's time zone (setting
// "time_zone").  See bmcsim/bmcsim.h.

#include <cctype>
#include <ctime>

#include "bmcsim/bmcsim.h"
#include "sim/faults.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

// Reads and sets the simulated clock without touching the machine's own. Setting stores the
// difference from the machine's time, and reading adds it back, so the clock runs on between
// calls. With the machine at 1000, setting 1600 stores 600, and ten seconds later a read gives
// 1610. Failures, exceptions included, come back as false with an optional message.
constexpr std::string_view kOffset = "clock_offset";

long long offset_of(Database &db) {
  Statement s = db.query("SELECT value FROM settings WHERE name = ?", kOffset);
  return s.step() ? s.integer(0) : 0;
}

bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

// Reads a run of 1-2 decimal digits at text[*at].
bool two_digits(std::string_view text, std::size_t *at, int *value) {
  std::size_t start = *at;
  *value = 0;
  // Stops after two digits and leaves *at on the next character, so the caller sees and refuses a
  // third digit.
  while (*at < text.size() && *at - start < 2 &&
         std::isdigit(static_cast<unsigned char>(text[*at])))
    *value = *value * 10 + (text[(*at)++] - '0');
  return *at > start;
}

}  // namespace

long long clock_now(Database &db) {
  return static_cast<long long>(std::time(nullptr)) + offset_of(db);
}

// Accepts "GMT", "GMT+5" or "GMT+5:30". The sign covers hours and minutes alike, so "GMT-3:30"
// gives -210. *minutes is written only on success.
bool zone_minutes(std::string_view zone, int *minutes) {
  if (zone.substr(0, 3) != "GMT") return false;
  zone.remove_prefix(3);
  if (zone.empty()) {
    *minutes = 0;
    return true;
  }
  if (zone[0] != '+' && zone[0] != '-') return false;
  std::size_t at = 1;
  int hours = 0, mins = 0;
  if (!two_digits(zone, &at, &hours) || hours > 14) return false;
  if (at < zone.size()) {
    if (zone[at++] != ':' || !two_digits(zone, &at, &mins) || mins > 59 || at != zone.size())
      return false;
  }
  *minutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + mins);
  return true;
}

bool read_clock(Clock *clock, std::string *error) {
  if (!clock) return fail(error, "no clock to read into");
  try {
    auto db = Database::open_state();
    // Filled locally first, so a bad zone or an exception leaves the caller's clock unchanged.
    Clock read;
    read.utc = clock_now(*db);
    Statement zone = db->query("SELECT value FROM settings WHERE name = 'time_zone'");
    if (zone.step() && !zone_minutes(zone.text(0), &read.zone_minutes))
      return fail(error, "the time zone \"" + zone.text(0) + "\" is not one");
    *clock = read;
    return true;
  } catch (const std::exception &e) {
    return fail(error, e.what());
  }
}

bool set_clock(long long utc, std::string *error) {
  try {
    auto db = Database::open_state();
    Transaction tx(*db);
    bool refused = take_fault(*db, "date").has_value();
    if (!refused) put_setting(*db, kOffset, utc - static_cast<long long>(std::time(nullptr)));
    log_call(*db, "date", refused ? -1 : 0);
    // Committed for a refused time too, which keeps the log entry with its -1 while the offset
    // stays as it was.
    tx.commit();
    return refused ? fail(error, "the clock refused the new time") : true;
  } catch (const std::exception &e) {
    return fail(error, e.what());
  }
}

}  // namespace bmcsim
