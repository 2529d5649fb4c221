// The time service through the object manager: ManageTime reads and sets
// the simulated BMC's clock and time zone through the root's date and the
// time-zone command, refuses what is not a valid time without changing
// either, and checks its ManagedElement through the object manager.

#include <sqlite3.h>

#include <ctime>

#include "SystemRoot.h"
#include "TimeService.h"

namespace {

using systest::kBmcName;

// Sends ManageTime requests through the object manager and compares the answers with what the
// simulated BMC has stored. set_time and read_time both build their arguments with request and go
// through invoke, while zone and root_state pass the service by and query the BMC's database. That
// second view is what shows that a refused request left clock and zone alone. As ManageTime
// returns no job reference, tests list the job ids before a call and look for the one added after
// it. The last test calls the validation and conversion functions directly.
class Time : public systest::SystemRoot {
 protected:
  CMPIObjectPath *service() {
    return path("CIM_TimeService", {{"SystemCreationClassName", "CIM_SPComputerSystem"},
                                    {"CreationClassName", "CIM_TimeService"},
                                    {"SystemName", kBmcName},
                                    {"Name", "BMC Time Service"}});
  }
  // Another name gives a well-formed reference to a system that is not the BMC, which the service
  // has to refuse.
  CMPIObjectPath *bmc(const char *name = kBmcName) {
    return path("CIM_SPComputerSystem",
                {{"Name", name}, {"CreationClassName", "CIM_SPComputerSystem"}});
  }
  // With a null element the ManagedElement argument is left out altogether, which is a different
  // case from passing it with a null value.
  CMPIArgs *request(bool get, const CMPIObjectPath *element) {
    CMPIArgs *in = args();
    // CMAddArg reads the value through a pointer, by the CMPI type named last, so the bool is
    // first copied into a variable of that type.
    CMPIBoolean flag = get;
    CMAddArg(in, "GetRequest", &flag, CMPI_boolean);
    if (element) add(in, "ManagedElement", element);
    return in;
  }
  // The text is a CIM datetime whose last four characters are the offset from UTC in minutes: +330
  // is five and a half hours ahead.
  Call set_time(const char *text) {
    CMPIArgs *in = request(false, bmc());
    // Dates that do not exist, such as 20260229, must still become an object here; otherwise the
    // refusal would not come from the service under test.
    CMPIDateTime *dt = CMNewDateTimeFromChars(om::broker(), text, nullptr);
    EXPECT_NE(dt, nullptr) << text;
    CMAddArg(in, "TimeData", &dt, CMPI_dateTime);
    return invoke(service(), "ManageTime", in);
  }
  // The BMC's time as ManageTime reads it, "" when it fails.
  std::string read_time() {
    Call call = invoke(service(), "ManageTime", request(true, bmc()));
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData data = CMGetArg(call.out, "TimeData", &rc);
    // A failed call leaves no TimeData to fetch, and that is how the failure turns into "".
    if (rc.rc != CMPI_RC_OK || data.type != CMPI_dateTime) return "";
    return CMGetCharPtr(CMGetStringFormat(data.value.dateTime, nullptr));
  }
  std::string zone() {
    std::string z = root_state("SELECT value FROM settings WHERE name = 'time_zone'");
    return z;
  }
  // One text of the simulated BMC's state database.
  std::string root_state(const std::string &sql) {
    // Opens its own connection for each query and returns the first column of the first row, or ""
    // when the database, the statement or the row is not there. A statement that returns no row is
    // still carried out by the step, so tests also use this for an UPDATE.
    sqlite3 *db = nullptr;
    std::string out;
    if (sqlite3_open((root_.path() / "conf/bmcsim/bmc.db").c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt *s = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        out = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
      // The statement has to go before the connection, as sqlite3_close refuses to close while one
      // is outstanding. Finalizing null does nothing, and the close is needed even after a failed
      // open, which can still hand out a handle.
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
  }
};

TEST_F(Time, ReadsTheBmcsTimeWithItsOffset) {
  // The clock is read on both sides of the call, so the answer must lie between the two; the
  // checks below allow a second more at each end.
  const std::time_t before = std::time(nullptr);
  std::string now = read_time();
  const std::time_t after = std::time(nullptr);
  // 14 digits of date and time, 7 characters of fraction and 4 of offset make 25. The test stops
  // on any other length because the substr calls below rely on these positions.
  ASSERT_EQ(now.size(), 25u) << now;
  EXPECT_EQ(now.substr(14), ".000000+000") << "the fixture's zone GMT+0";
  std::tm t{};
  const std::string fields = now.substr(0, 14);
  ASSERT_NE(strptime(fields.c_str(), "%Y%m%d%H%M%S", &t), nullptr);
  // The fixture's BMC keeps this machine's time.
  EXPECT_GE(timegm(&t), before - 1) << now;
  // timegm takes the fields as UTC, which is right only because the offset was just found to be
  // +000.
  EXPECT_LE(timegm(&t), after + 1) << now;

  // Taken before the call, so that new_job can tell this call's job from those already listed.
  const std::vector<std::string> jobs = job_ids();
  Call call = set_time("20261215044417.000000-480");
  ASSERT_TRUE(call.status.ok()) << call.status.message;
  EXPECT_EQ(call.return_type, CMPI_uint32);
  EXPECT_EQ(call.return_value, 0);
  EXPECT_EQ(call.done, 1);
  EXPECT_TRUE(call.job.empty()) << "ManageTime hands out no job";
  const std::string job = new_job(jobs);
  EXPECT_EQ(job_name(job), "TimeService-ManageTime");
  EXPECT_EQ(job_state(job), 7);
  // -480 minutes are 8 whole hours west, stored without a minutes part.
  EXPECT_EQ(zone(), "GMT-8");
  now = read_time();
  // Compared to the minute only, since the clock runs on after being set; starting at second 17
  // leaves 43 seconds before the minute changes.
  EXPECT_EQ(now.substr(0, 12), "202612150444") << now;
  // The offset starts at 21, after the 14 digits and the 7 characters of the fraction.
  EXPECT_EQ(now.substr(21), "-480") << now;

  // Method names are matched without regard to case.
  Call lower_case = invoke(service(), "managetime", request(true, bmc()));
  EXPECT_TRUE(lower_case.status.ok()) << lower_case.status.message;
  EXPECT_EQ(lower_case.return_value, 0);
}

TEST_F(Time, ZonesAreSetAsWholeHoursOrHoursAndMinutes) {
  struct Case {
    const char *time;
    const char *zone;
  } cases[] = {{"20240229120000.000000+330", "GMT+5:30"},
               {"20000229120000.000000+060", "GMT+1"},
               {"20240101000000.000000-120", "GMT-2"},
               {"20240101000000.000000+000", "GMT+0"},
               {"20240101000000.000000-570", "GMT-9:30"}};
  // The zone is stored in hours, with minutes only where there are some: 330 is 5 * 60 + 30 and
  // gives GMT+5:30, 060 gives GMT+1. The sign covers both parts, so -570 becomes GMT-9:30. Reading
  // back must turn each into the same offset in minutes.
  for (const Case &c : cases) {
    Call call = set_time(c.time);
    EXPECT_EQ(call.return_value, 0) << c.time << " " << call.status.message;
    EXPECT_EQ(zone(), c.zone) << c.time;
    std::string now = read_time();
    EXPECT_EQ(now.substr(0, 12), std::string(c.time).substr(0, 12)) << now;
    EXPECT_EQ(now.substr(21), std::string(c.time).substr(21)) << now;
  }
}

TEST_F(Time, ATimeThatIsRefusedChangesNothing) {
  // Moves the zone off the fixture's GMT+0 first, so that a refusal which reset the zone to its
  // default would be noticed too.
  ASSERT_EQ(set_time("20240101000000.000000+060").return_value, 0);
  const std::string clock_offset = "SELECT value FROM settings WHERE name = 'clock_offset'";
  // Read after the accepted call above, this is the value each refused request must leave in
  // place.
  std::string offset = root_state(clock_offset);
  CMPIArgs *as_text = request(false, bmc());
  add(as_text, "TimeData", "20240101000000.000000+000");
  CMPIArgs *interval = request(false, bmc());
  // One day in microseconds, with the flag 1 marking it as an interval: the argument has the right
  // CMPI type but is no point in time.
  CMPIDateTime *days = CMNewDateTimeFromBinary(om::broker(), 86400000000ULL, 1, nullptr);
  CMAddArg(interval, "TimeData", &days, CMPI_dateTime);
  struct Case {
    const char *what;
    CMPIArgs *in;
    CMPIrc rc;
    const char *message;
  } cases[] = {
      {"an offset of 45 minutes", nullptr, CMPI_RC_ERR_FAILED, "Invalid date/time value"},
      {"an offset of 750 minutes", nullptr, CMPI_RC_ERR_FAILED, "Invalid date/time value"},
      {"29 February of a common year", nullptr, CMPI_RC_ERR_FAILED, "Invalid date/time value"},
      {"31 April", nullptr, CMPI_RC_ERR_FAILED, "Invalid date/time value"},
      {"an interval", interval, CMPI_RC_ERR_FAILED, "Invalid DateTime value"},
      {"a text, not a date-time", as_text, CMPI_RC_ERR_FAILED, "Invalid Parameter TimeData"},
      {"no TimeData", request(false, bmc()), CMPI_RC_ERR_FAILED, "Invalid Parameter TimeData"},
      {"no GetRequest",
       [&] {
         CMPIArgs *in = args();
         add(in, "ManagedElement", bmc());
         return in;
       }(),
       CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter GetRequest"},
      {"GetRequest not a boolean",
       [&] {
         CMPIArgs *in = args();
         add(in, "GetRequest", "maybe");
         add(in, "ManagedElement", bmc());
         return in;
       }(),
       CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter GetRequest"},
      {"no ManagedElement", request(false, nullptr), CMPI_RC_ERR_FAILED,
       "Invalid Parameter ManagedElement"},
      {"a null ManagedElement",
       [&] {
         CMPIArgs *in = request(false, nullptr);
         // The argument is there but holds a null reference; it must be refused with the same
         // message as a missing one.
         CMAddArg(in, "ManagedElement", nullptr, CMPI_ref);
         return in;
       }(),
       CMPI_RC_ERR_FAILED, "Invalid Parameter ManagedElement"},
      {"a ManagedElement that is not the BMC", request(false, bmc("IPMI Controller 99")),
       CMPI_RC_ERR_FAILED, "Invalid  Parameter ManagedElement"},
      {"a ManagedElement of no known class",
       request(false, path("CIM_Nothing", {{"Name", kBmcName}})), CMPI_RC_ERR_FAILED,
       "Invalid  Parameter ManagedElement"},
  };
  // These belong to the first four cases by position, whose argument pointers are null. A new time
  // goes at the end of this list with its case at the same index, or the later cases would be
  // called with the wrong input.
  const char *times[] = {"20240101000000.000000+045", "20240101000000.000000+750",
                         "20260229120000.000000+000", "20260431120000.000000+000"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    const std::vector<std::string> jobs = job_ids();
    // The first four cases go through set_time, the others pass their prepared arguments directly.
    Call call = i < std::size(times) ? set_time(times[i]) : invoke(service(), "ManageTime", c.in);
    EXPECT_EQ(call.status.rc, c.rc) << c.what;
    // The texts are compared exactly, and spacing tells two refusals apart: a missing or null
    // ManagedElement has one blank after "Invalid", one that is not the BMC has two.
    EXPECT_EQ(call.status.message, c.message) << c.what;
    // A refused call still delivers its return value and finishes its result once, besides the
    // error status.
    EXPECT_EQ(call.return_value, 4) << c.what;
    EXPECT_EQ(call.done, 1) << c.what;
    // new_job gives "" unless exactly one job was added, so this also checks that each refusal,
    // even one over a missing argument, leaves a single job behind.
    const std::string job = new_job(jobs);
    EXPECT_EQ(job_name(job), "TimeService-ManageTime") << c.what;
    EXPECT_EQ(job_state(job), 10) << c.what << ": its job failed";
    EXPECT_TRUE(has_error(job)) << c.what;
    EXPECT_EQ(zone(), "GMT+1") << c.what;
    EXPECT_EQ(root_state(clock_offset), offset) << c.what;
  }
}

// date refuses the time after the zone was set: the zone is set back.
TEST_F(Time, AClockThatRefusesTheTimeKeepsItsZone) {
  bmcsim::Fault refused;
  refused.command = "date";
  ASSERT_TRUE(bmcsim::set_fault(refused));
  Call call = set_time("20240101000000.000000+330");
  EXPECT_EQ(call.status.message, "Unable to set the time");
  EXPECT_EQ(call.return_value, 4);
  // GMT+0 is the fixture's zone; GMT+5:30 here would mean the new zone had outlived the refused
  // time.
  EXPECT_EQ(zone(), "GMT+0");
}

// The zone in force cannot be read first (date -R fails on a zone the
// clock does not know): the time is still set, and a date that then
// refuses it leaves the new zone, there being nothing to set back.
TEST_F(Time, AnUnreadableClockStillTakesTheTime) {
  const std::string unknown_zone = "UPDATE settings SET value = 'nowhere' WHERE name = 'time_zone'";
  root_state(unknown_zone);
  // Makes sure the zone really is unreadable; without that the calls below would only repeat the
  // ordinary case.
  ASSERT_EQ(read_time(), "") << "date -R fails";
  Call call = set_time("20240101000000.000000+330");
  EXPECT_EQ(call.return_value, 0) << call.status.message;
  EXPECT_EQ(zone(), "GMT+5:30");

  // The successful call above replaced the unknown zone, so it has to be broken again before the
  // second half.
  root_state(unknown_zone);
  bmcsim::Fault refused;
  refused.command = "date";
  ASSERT_TRUE(bmcsim::set_fault(refused));
  call = set_time("20240101000000.000000+060");
  EXPECT_EQ(call.status.message, "Unable to set the time");
  EXPECT_EQ(call.return_value, 4);
  // The opposite of the previous test's outcome: the zone of the refused request, +060, stays.
  EXPECT_EQ(zone(), "GMT+1");
}

TEST_F(Time, DatesTimesAndZones) {
  struct Date {
    // The last number is the expected result, 0 for a valid date and -1 for an invalid one. 2000
    // is a leap year because 400 divides it; 2100 is not, being divisible by 100 but not by 400.
    int year, month, day, valid;
  } dates[] = {{2024, 2, 29, 0},  {2026, 2, 29, -1}, {2000, 2, 29, 0},  {2100, 2, 29, -1},
               {2026, 4, 31, -1}, {2026, 12, 31, 0}, {2026, 1, 32, -1}, {2026, 13, 1, -1},
               {2026, 0, 1, -1},  {2026, 1, 0, -1},  {2026, 1, -3, -1}};
  for (const Date &d : dates)
    EXPECT_EQ(ValidateDate(d.year, d.month, d.day), d.valid)
        << d.year << "-" << d.month << "-" << d.day;
  EXPECT_EQ(ValidateTime(23, 59, 59), 0);
  EXPECT_EQ(ValidateTime(24, 0, 0), -1);
  EXPECT_EQ(ValidateTime(-1, 0, 0), -1);
  EXPECT_EQ(ValidateTime(0, 60, 0), -1);
  // Valid offsets are half-hour steps up to 12 hours either way, both ends included.
  for (int offset : {-720, -30, 0, 330, 720}) EXPECT_EQ(ValidateTimeZone(offset), 0) << offset;
  // -750 is a half-hour step but beyond 720, 45 is in range but between steps, and 725 breaks both
  // rules.
  for (int offset : {-750, 45, 725}) EXPECT_EQ(ValidateTimeZone(offset), -1) << offset;

  // Date-time texts: absolute ones as they are, intervals from their fields.
  CMPIData text{CMPI_string, CMPI_goodValue, {}};
  CMPIDateTime *dt = nullptr;
  // An interval text starts with eight digits of days, then hours, minutes and seconds: 1 day, 2
  // h, 3 min and 4 s are 93784 seconds, compared below in microseconds.
  text.value.string = CMNewString(om::broker(), "00000001020304.000000:000", nullptr);
  ASSERT_EQ(GetDateTimeValue(om::broker(), nullptr, text, &dt), 0);
  EXPECT_EQ(CMGetBinaryFormat(dt, nullptr), ((86400ULL + 2 * 3600 + 3 * 60 + 4) * 1000000ULL));
  text.value.string = CMNewString(om::broker(), "20240229120000.000000+330", nullptr);
  ASSERT_EQ(GetDateTimeValue(om::broker(), nullptr, text, &dt), 0);
  EXPECT_EQ(std::string(CMGetCharPtr(CMGetStringFormat(dt, nullptr))), "20240229120000.000000+330");
  // The first text stops before the sign and offset; the second has a letter among the digits of
  // its days.
  for (const char *bad : {"20240229120000.000000", "0000000a020304.000000:000"}) {
    text.value.string = CMNewString(om::broker(), bad, nullptr);
    EXPECT_EQ(GetDateTimeValue(om::broker(), nullptr, text, &dt), -1) << bad;
  }
}

}  // namespace
