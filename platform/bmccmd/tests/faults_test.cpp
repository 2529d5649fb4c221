// Failure injection: a failing result, a completion code, a time-out whose
// wait is counted rather than waited; for every call or the next few; set
// in this process or by bmcsim-fault in another; and the command log.

#include <chrono>
#include <vector>

#include "bmc/sleep.h"
#include "sim_test.h"
#include "test_time.h"

namespace {

// Sets faults on named commands, then checks what the caller gets back, what the reply holds and
// whether the stored state moved. A fault carries a mode, a value and a count of calls to hit,
// where -1 lasts until it is cleared or replaced. Time-outs wait through the bmc sleep function;
// with count_sleep as its hook the requested microseconds add up in g_slept_us and no time passes.
// Tests that count set the total to 0 first, since it outlives a single test.
unsigned long long g_slept_us = 0;
void count_sleep(unsigned long us) { g_slept_us += us; }

class BmccmdFaultsTest : public SimTest {
 protected:
  // The hook belongs to the process and not to the test object. Removing it here also covers a
  // test that stopped at a failed ASSERT, so that later tests do not go on counting.
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    SimTest::TearDown();
  }
  // Reads sensor 1. The reply is cleared first, so a completion code seen afterwards was written
  // by this call and not left over from an earlier one.
  int read_sensor(GetSensorReadingRes_T *r) {
    GetSensorReadingReq_T request{1};
    *r = GetSensorReadingRes_T{};
    return IPMICMD_GetSensorReading(&session_, &request, r, 30);
  }
};

TEST_F(BmccmdFaultsTest, InjectedResultsAndCompletionCodes) {
  // The two modes differ in what reaches the caller: kFail returns the value itself with an
  // unspecified code in the reply, while kCompletionCode returns the code wrapped by
  // LIBIPMI_E_COMPLETION and puts the bare code in the reply.
  struct Case {
    bmcsim::FaultMode mode;
    int value, result;
    uint8_t reply_cc;
  } cases[] = {
      {bmcsim::FaultMode::kFail, -1, -1, IPMI_CC_UNSPECIFIED},
      {bmcsim::FaultMode::kFail, 5, 5, IPMI_CC_UNSPECIFIED},
      {bmcsim::FaultMode::kCompletionCode, 0xC0, LIBIPMI_E_COMPLETION(0xC0), 0xC0},
      {bmcsim::FaultMode::kCompletionCode, 0xD5, LIBIPMI_E_COMPLETION(0xD5), 0xD5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // Setting a fault replaces the one already on that command, so the rows need no clearing
    // between them.
    ASSERT_TRUE(bmcsim::set_fault({"IPMICMD_GetSensorReading", c.mode, c.value, -1}));
    GetSensorReadingRes_T r;
    EXPECT_EQ(read_sensor(&r), c.result);
    EXPECT_EQ(r.CompletionCode, c.reply_cc);
    // The status part of a result is 1 only for the completion-code rows, which lets a caller tell
    // an answer with an error from a plain failure.
    EXPECT_EQ(LIBIPMI_STATUS(c.result) == 1, c.mode == bmcsim::FaultMode::kCompletionCode);
  }
  ASSERT_TRUE(bmcsim::clear_fault("IPMICMD_GetSensorReading"));
  GetSensorReadingRes_T r;
  EXPECT_EQ(read_sensor(&r), 0);
}

TEST_F(BmccmdFaultsTest, AFailedCommandIsNotCarriedOut) {
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_PowerOff", bmcsim::FaultMode::kFail, -1, -1}));
  EXPECT_EQ(LIBIPMI_HL_PowerOff(&session_, 30), -1);
  EXPECT_EQ(LIBIPMI_HL_PowerOff(&session_, 30), -1) << "persistent until cleared";
  // Two failed calls leave the host powered, so the fault takes effect in place of the command and
  // not after it.
  EXPECT_EQ(state_int("SELECT power_on FROM chassis"), 1);
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_EQ(LIBIPMI_HL_PowerOff(&session_, 30), 0);
  EXPECT_EQ(state_int("SELECT power_on FROM chassis"), 0);
}

TEST_F(BmccmdFaultsTest, ATimeOutWaitsOutTheCommandsTimeOutThroughTheSleepFunction) {
  g_slept_us = 0;
  bmc_set_sleep_hook(count_sleep);
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_PowerCycle", bmcsim::FaultMode::kTimeout, 0, 1}));
  EXPECT_EQ(LIBIPMI_HL_PowerCycle(&session_, 30), LIBIPMI_E_TIMEOUT);
  // The command takes its time-out in seconds and the hook counts microseconds: 30 * 1000000.
  EXPECT_EQ(g_slept_us, 30000000ull);
  // A timed-out command is not carried out either.
  EXPECT_EQ(state_int("SELECT power_cycles FROM chassis"), 0);

  ASSERT_TRUE(bmcsim::set_fault({"IPMICMD_GetSensorReading", bmcsim::FaultMode::kTimeout, 0, 1}));
  GetSensorReadingRes_T r;
  EXPECT_EQ(read_sensor(&r), LIBIPMI_E_TIMEOUT);
  EXPECT_EQ(r.CompletionCode, IPMI_CC_TIMEOUT);
  // The total was not reset after the power cycle, so it is 30 s + 30 s.
  EXPECT_EQ(g_slept_us, 60000000ull);

  // With the wait scaled to nothing (as every test runs), no time passes.
  bmc_set_sleep_hook(nullptr);
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_ZOQSetDNSRestart", bmcsim::FaultMode::kTimeout, 0, 1}));
  // With the hook gone nothing is counted, so real time is measured instead.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSRestart(&session_, 500), LIBIPMI_E_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing_support::scaled(std::chrono::seconds(5)))
      << "the 500 s time-out is not waited";
}

// A fault on "IPMICMD_GetSensorReading/N" silences sensor N alone: its own
// reading waits out its time-out, and the all-sensor reading waits out the
// time-out once on it, reports it unavailable and reads the others.
TEST_F(BmccmdFaultsTest, ASilentSensorCostsOneTimeOutAndLeavesTheOthersRead) {
  g_slept_us = 0;
  bmc_set_sleep_hook(count_sleep);
  // The count of -1 keeps sensor 3 silent for both its own reading and the all-sensor reading
  // below.
  ASSERT_TRUE(
      bmcsim::set_fault({"IPMICMD_GetSensorReading/3", bmcsim::FaultMode::kTimeout, 0, -1}));
  GetSensorReadingRes_T r;
  EXPECT_EQ(read_sensor(&r), 0) << "sensor 1 answers";
  EXPECT_EQ(g_slept_us, 0u);
  GetSensorReadingReq_T silent{3};
  EXPECT_EQ(IPMICMD_GetSensorReading(&session_, &silent, &r, 30), LIBIPMI_E_TIMEOUT);
  EXPECT_EQ(r.CompletionCode, IPMI_CC_TIMEOUT);
  EXPECT_EQ(g_slept_us, 30000000ull);

  int count = 0;
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session_, &count, 30), 0);
  // The all-sensor reading is not told how much room there is, as written goes in as 0, so the
  // array must be sized from the sensor count beforehand.
  std::vector<SensorReadingRecord_T> records(static_cast<size_t>(count));
  auto read_all = [&] {
    // Starting from 0 each time makes the total the wait of this one reading.
    g_slept_us = 0;
    int written = 0;
    // The time-out is 2 s here, which is why one silent sensor costs 2000000 microseconds below.
    EXPECT_EQ(LIBIPMI_HL_GetAllSensorReadings(&session_, records.data(), &written, 2), 0);
    EXPECT_EQ(written, count);
  };
  read_all();
  EXPECT_EQ(g_slept_us, 2000000ull) << "the time-out of one sensor, not of the whole reading";
  for (const SensorReadingRecord_T &record : records) {
    SCOPED_TRACE(static_cast<int>(record.SensorNum));
    EXPECT_EQ((record.Flags & LIBIPMI_READING_UNAVAILABLE) != 0, record.SensorNum == 3);
  }
  EXPECT_STREQ(records[2].SensorName, "P12V") << "the silent sensor keeps its record";
  // The name and limits are filled in although the reading is 0, so a caller has to look at the
  // flag: the number alone could pass for a measured 0 V.
  EXPECT_EQ(records[2].SensorReading, 0.0f);
  EXPECT_FLOAT_EQ(records[2].HighCritical, 13.2f);
  EXPECT_NE(records[0].SensorReading, 0.0f);

  // A sensor that answers with an error costs no wait; one that answers
  // again is read again.
  ASSERT_TRUE(bmcsim::set_fault(
      {"IPMICMD_GetSensorReading/3", bmcsim::FaultMode::kCompletionCode, 0xC3, 1}));
  // The new fault has replaced the lasting time-out and its count of 1 is used up by this reading,
  // so the next one finds sensor 3 answering again.
  read_all();
  EXPECT_EQ(g_slept_us, 0u);
  EXPECT_NE(records[2].Flags & LIBIPMI_READING_UNAVAILABLE, 0);
  read_all();
  EXPECT_EQ(records[2].Flags & LIBIPMI_READING_UNAVAILABLE, 0);
  EXPECT_NEAR(records[2].SensorReading, 12.0, 0.3);
}

TEST_F(BmccmdFaultsTest, ACountedFaultHitsOnlyTheNextCalls) {
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_GetChassisStatus", bmcsim::FaultMode::kFail, -1, 2}));
  ChassisStatus_T status{};
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), -1);
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), -1);
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), 0);
  // Calls that a fault stopped are logged as well: 2 failed + 1 carried out = 3.
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetChassisStatus"), 3);
}

TEST_F(BmccmdFaultsTest, SessionOpeningCanFail) {
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_Create_IPMI_Local_Session", bmcsim::FaultMode::kCompletionCode, 0xC3, 1}));
  IPMISession s;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30),
            LIBIPMI_E_COMPLETION(0xC3));
  // The one open session is the fixture's; the failed opening left none behind.
  EXPECT_EQ(bmcsim::open_sessions(), 1);
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30), 0);
  EXPECT_EQ(LIBIPMI_CloseSession(&s), 0);
}

TEST_F(BmccmdFaultsTest, AnotherProcessInjectsWithTheCommandLineTool) {
  // The arguments are command, fault and an optional count. With the count of 1 the second call
  // below succeeds without any clearing.
  ASSERT_EQ(run_program("bmcsim-fault", {"LIBIPMI_HL_PowerUp", "cc=0xd5", "1"}), 0);
  EXPECT_EQ(LIBIPMI_HL_PowerUp(&session_, 30), LIBIPMI_E_COMPLETION(0xD5));
  EXPECT_EQ(LIBIPMI_HL_PowerUp(&session_, 30), 0);
  // Without a count the fault lasts, so it is cleared before PowerUp is expected to work again.
  ASSERT_EQ(run_program("bmcsim-fault", {"LIBIPMI_HL_PowerUp", "fail=7"}), 0);
  EXPECT_EQ(LIBIPMI_HL_PowerUp(&session_, 30), 7);
  ASSERT_EQ(run_program("bmcsim-fault", {"LIBIPMI_HL_PowerUp", "clear"}), 0);
  EXPECT_EQ(LIBIPMI_HL_PowerUp(&session_, 30), 0);
  ASSERT_EQ(run_program("bmcsim-fault", {"IPMICMD_ClearSEL", "timeout"}), 0);
  EXPECT_EQ(IPMICMD_ClearSEL(&session_, 30), LIBIPMI_E_TIMEOUT);
  ASSERT_EQ(run_program("bmcsim-fault", {"--clear-all"}), 0);
  EXPECT_EQ(IPMICMD_ClearSEL(&session_, 30), 0);
  // And this process injects into the other one.
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_PowerOff", bmcsim::FaultMode::kFail, -1, 1}));
  // The count is shared between processes too: the first child uses up the single failure, and the
  // second gets through.
  EXPECT_EQ(run_program("bmccmd-call", {"power-off"}), 1);
  EXPECT_EQ(run_program("bmccmd-call", {"power-off"}), 0);
}

TEST_F(BmccmdFaultsTest, MalformedFaultsAreRefused) {
  // Only the first list names its type; the others are converted to it. A code of 256 does not fit
  // the one-byte completion code, and the last row names no fault at all.
  for (auto args : {std::initializer_list<std::string>{"X", "cc=0"},
                    {"X", "cc=256"},
                    {"X", "fail=0"},
                    {"X", "sometimes"},
                    {"X", "fail", "0"},
                    {"X"}}) {
    EXPECT_EQ(run_program("bmcsim-fault", args), 1);
  }
  std::string error;
  // The library call refuses the same kind of input as the program: a result or code of 0 would
  // mean success, a count of 0 would hit no call, and an empty name matches no command.
  EXPECT_FALSE(bmcsim::set_fault({"X", bmcsim::FaultMode::kFail, 0, -1}, &error));
  EXPECT_FALSE(bmcsim::set_fault({"X", bmcsim::FaultMode::kCompletionCode, 0, -1}, &error));
  EXPECT_FALSE(bmcsim::set_fault({"X", bmcsim::FaultMode::kFail, -1, 0}, &error));
  EXPECT_FALSE(bmcsim::set_fault({"", bmcsim::FaultMode::kFail, -1, -1}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(BmccmdFaultsTest, TheLogListsCommandsInOrder) {
  // Commands run before this point would otherwise stand at the head of the list.
  ASSERT_TRUE(bmcsim::clear_calls());
  uint16_t count = 0;
  // The results are not looked at, since only the names and their order matter here.
  LIBIPMI_HL_GetNumOfSELEntries(&session_, &count, 30);
  LIBIPMI_HL_PowerOff(&session_, 30);
  LIBIPMI_CloseSession(&session_);
  EXPECT_EQ(bmcsim::calls(),
            (std::vector<std::string>{"LIBIPMI_HL_GetNumOfSELEntries", "LIBIPMI_HL_PowerOff",
                                      "LIBIPMI_CloseSession"}));
  // The fixture's session was the only one open, so closing it takes the count from 1 to 0.
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

}  // namespace
