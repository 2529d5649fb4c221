// The BMC's clock and the date command of a root: a set time is what the
// next read shows, in the BMC's time zone, and only the simulated BMC's
// state changes.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "sim_test.h"

namespace {

// Checks the BMC's clock by calling the zone parser directly and by running bmcsim-date as a child
// process. The clock is the machine's time plus the stored clock_offset, so a set time shows both
// in the program's output and as a changed offset. Refused sets are recognised by exit status 1
// and an offset that did not move.
class BmccmdClockTest : public SimTest {
 protected:
  // Runs the root's date command; its exit status and first output line.
  int date(const std::string &args, std::string *line = nullptr) {
    const char *build = std::getenv("BMC_BUILD_DIR");
    std::string command =
        std::string(build ? build : ".") + "/bin/bmcsim-date " + args + " 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return -1;
    char text[128] = {};
    if (!std::fgets(text, sizeof text, out)) text[0] = '\0';
    // Without a newline find gives npos, and substr then keeps the whole text.
    if (line) *line = std::string(text).substr(0, std::string(text).find('\n'));
    int status = pclose(out);
    // -1 marks a child ended by a signal, a value no exit status can have.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  long long offset() {
    // The inner select is NULL while the setting has no row, and coalesce makes that 0.
    return state_int(
        "SELECT coalesce((SELECT value FROM settings WHERE name = 'clock_offset'), 0)");
  }
};

TEST_F(BmccmdClockTest, ZoneTextsGiveTheirOffset) {
  // The sign covers the minutes too: GMT-9:30 is -(9 * 60 + 30) = -570.
  struct Case {
    const char *zone;
    bool valid;
    int minutes;
  } cases[] = {{"GMT+0", true, 0},     {"GMT", true, 0},      {"GMT+5:30", true, 330},
               {"GMT-2", true, -120},  {"GMT+12", true, 720}, {"GMT-9:30", true, -570},
               {"UTC+1", false, 0},    {"GMT+5:", false, 0},  {"GMT+15", false, 0},
               {"GMT+1:60", false, 0}, {"GMT 1", false, 0},   {"GMT+1:30x", false, 0}};
  for (const Case &c : cases) {
    // No row expects 12345, so a parser that returns true without writing its result is caught.
    int minutes = 12345;
    EXPECT_EQ(bmcsim::zone_minutes(c.zone, &minutes), c.valid) << c.zone;
    if (c.valid) {
      EXPECT_EQ(minutes, c.minutes) << c.zone;
    }
  }
}

TEST_F(BmccmdClockTest, ReadShowsTheMachinesTimeInTheBmcsZoneUntilSet) {
  std::string line;
  ASSERT_EQ(date("-R", &line), 0);
  std::tm t{};
  ASSERT_NE(strptime(line.c_str(), "%a, %d %b %Y %H:%M:%S +0000", &t), nullptr) << line;
  EXPECT_LE(std::llabs(static_cast<long long>(timegm(&t)) - std::time(nullptr)), 5) << line;
}

TEST_F(BmccmdClockTest, ASetTimeIsWhatTheNextReadShows) {
  // The zone is set first because date takes its digits as the BMC's local time.
  ASSERT_EQ(LIBIPMI_HL_ZOQSetTimeZone(&session_, "GMT+5:30", 30), 0);
  std::string shown;
  // The digits are month, day, hour, minute and year, then seconds: 02 14 12 30 2024 .05.
  ASSERT_EQ(date("021412302024.05", &shown), 0);
  // The last digit of the seconds is left out, so the clock may run from :05 to :09 before the
  // check fails.
  EXPECT_EQ(shown.substr(0, 18), "Wed Feb 14 12:30:0") << shown;
  EXPECT_NE(shown.find("GMT+5:30 2024"), std::string::npos) << shown;
  std::string line;
  ASSERT_EQ(date("-R", &line), 0);
  EXPECT_EQ(line.substr(0, 24), "Wed, 14 Feb 2024 12:30:0") << line;
  EXPECT_EQ(line.substr(line.size() - 5), "+0530") << line;
  // 12:30 at +05:30 is 07:00 UTC: only the BMC's offset moved.
  std::tm utc{};
  ASSERT_NE(strptime("2024-02-14 07:00:05", "%Y-%m-%d %H:%M:%S", &utc), nullptr);
  EXPECT_LE(std::llabs(std::time(nullptr) + offset() - timegm(&utc)), 5);

  // Reseeding starts the clock over.
  reseed(default_fixture());
  EXPECT_EQ(offset(), 0);
}

TEST_F(BmccmdClockTest, InvalidDatesAndRefusedSetsLeaveTheClock) {
  // Among these are month 13, February 30, hour 24, minute 60, second 60, a letter, and February
  // 29 of 2026, which is no leap year.
  for (const char *bad :
       {"13011200", "00011200", "02301200", "022912002026", "01001200", "01012400", "01011260",
        "0101120a", "010112", "010112002024.60", "0101120020245", "+%s", "-u"}) {
    EXPECT_EQ(date(bad), 1) << bad;
    EXPECT_EQ(offset(), 0) << bad;
  }
  EXPECT_EQ(date("022912002024"), 0) << "2024 is a leap year";
  // A non-zero offset is kept for comparison, so a refused set that cleared the clock would show.
  long long after_set = offset();
  EXPECT_NE(after_set, 0);

  bmcsim::Fault refused;
  refused.command = "date";
  refused.count = 1;
  ASSERT_TRUE(bmcsim::set_fault(refused));
  EXPECT_EQ(date("010112002030"), 1);
  EXPECT_EQ(offset(), after_set);
  EXPECT_EQ(date("010112002030"), 0) << "the fault was used up";
}

}  // namespace
