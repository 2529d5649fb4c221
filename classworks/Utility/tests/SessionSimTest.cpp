// IPMI sessions of the provider core against the simulated BMC: a session
// opened from the stored parameters of the default server (the BMC's local
// session, which names no user) serves the hooks, a change it makes is
// seen by another process, no change to the BMC's accounts keeps it from
// opening, and a BMC that refuses sessions is asked again every 5 seconds,
// six times in all; the waits are counted, not waited.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FirmwareInfo.h"
#include "IpmiSession.h"
#include "bmc/sleep.h"
#include "bmcsim/bmcsim.h"
#include "hookgate.h"
#include "smashstore/seed.h"
#include "test_root.h"

namespace {

std::vector<unsigned long> g_sleeps;
void record_sleep(unsigned long us) { g_sleeps.push_back(us); }

class SessionSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(smashstore::seed(FIXTURE_DIR "/store.json"), "");
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(FIXTURE_DIR "/bmc.json", &error)) << error;
    g_sleeps.clear();
    bmc_set_sleep_hook(record_sleep);
  }
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    bmcsim::clear_faults();
  }
  // Runs bmccmd-call with its own session in a second process; its exit
  // status.
  int second_process(const char *what) {
    std::string program = (testing_support::TestRoot::build_dir() / "bin/bmccmd-call").string();
    pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), what, static_cast<char *>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testing_support::TestRoot root_;
};

TEST_F(SessionSim, StoredSessionServesTheHooks) {
  IPMISession session{};
  ASSERT_EQ(CreateIPMISession(&session), 0);
  EXPECT_EQ(session.UserID, 0) << "the local session, no user's login";
  EXPECT_EQ(session.Privilege, IPMI_PRIV_ADMIN) << "number D";
  EXPECT_EQ(bmcsim::open_sessions(), 1);

  char id[LIBIPMI_DEVICE_ID_TEXT_SIZE] = {};
  ASSERT_EQ(CIM_GetDeviceID(&session, id, 30), 0);
  EXPECT_EQ(std::string(id).substr(0, 6), "00 20 ") << id;  // completion code, device 32

  GetSensorReadingReq_T request{1};
  GetSensorReadingRes_T reading{};
  ASSERT_EQ(CIM_GetSensorReading(&session, &request, &reading, 30), 0);
  EXPECT_EQ(reading.CompletionCode, 0);
  EXPECT_EQ(reading.Flags & LIBIPMI_READING_UNAVAILABLE, 0);

  ChassisStatus_T chassis{};
  ASSERT_EQ(CIM_GetChassisStatus(&session, 30, &chassis), 0);
  EXPECT_EQ(chassis.CurrentPowerState & 1, 1) << "the default server is powered";
  EXPECT_EQ(second_process("power-state"), 1);

  ASSERT_EQ(CIM_PowerOff(&session, 30), 0);
  EXPECT_EQ(second_process("power-state"), 0) << "another process sees the host off";
  ASSERT_EQ(CIM_PowerUp(&session, 30), 0);
  EXPECT_EQ(second_process("power-state"), 1);

  EXPECT_EQ(CloseIPMISession(&session), 0);
  EXPECT_EQ(bmcsim::open_sessions(), 0);
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(SessionSim, NoAccountChangeKeepsTheStoredSessionOut) {
  IPMISession session{};
  ASSERT_EQ(CreateIPMISession(&session), 0);
  // The administrator gets a new password and is disabled, the operator is
  // deleted: no client login is left.
  ASSERT_EQ(CIM_ModUser(&session, 2, 1, "admin", "Changed-pass-2", 4, 4, 0, 0, 0, 30), 0);
  ASSERT_EQ(CIM_DelUser(&session, 3, 30), 0);
  ASSERT_EQ(CloseIPMISession(&session), 0);

  IPMISession again{};
  ASSERT_EQ(CreateIPMISession(&again), 0);
  EXPECT_EQ(again.Privilege, IPMI_PRIV_ADMIN);
  char id[LIBIPMI_DEVICE_ID_TEXT_SIZE] = {};
  EXPECT_EQ(CIM_GetDeviceID(&again, id, 30), 0);
  EXPECT_EQ(CloseIPMISession(&again), 0);
  EXPECT_TRUE(g_sleeps.empty()) << "opened at the first try";
}

TEST_F(SessionSim, RefusedSessionIsAskedForAgain) {
  struct Case {
    int refusals;
    int result;
    std::size_t sleeps;
  };
  for (Case c : {Case{1, 0, 1}, Case{5, 0, 5}, Case{6, -1, 6}, Case{7, -1, 6}}) {
    SCOPED_TRACE(c.refusals);
    g_sleeps.clear();
    ASSERT_TRUE(bmcsim::clear_calls());
    ASSERT_TRUE(
        bmcsim::set_fault({"LIBIPMI_Create_IPMI_Local_Session", bmcsim::FaultMode::kCompletionCode,
                           IPMI_CC_TIMEOUT, c.refusals}));
    IPMISession session{};
    EXPECT_EQ(CreateIPMISession(&session), c.result);
    EXPECT_EQ(bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session"),
              static_cast<long long>(std::min(c.refusals + 1, 6)));
    EXPECT_EQ(g_sleeps, std::vector<unsigned long>(c.sleeps, 5000000ul))
        << "5 s after each refusal";
    if (c.result == 0) {
      EXPECT_EQ(CloseIPMISession(&session), 0);
    }
    EXPECT_EQ(bmcsim::open_sessions(), 0);
    bmcsim::clear_faults();
  }
}

TEST_F(SessionSim, WrongStoredPasswordIsRefused) {
  root_.write("/tmp/store.json", R"({"main": {"ipmi_session_info": [{"user_name": "admin",
      "password": "not-the-password", "number_d": "4", "number_e": "4"}]}})");
  ASSERT_EQ(smashstore::seed((root_.path() / "tmp/store.json").string()), "");
  IPMISession session{};
  EXPECT_EQ(CreateIPMISession(&session), -1);
  EXPECT_EQ(g_sleeps.size(), 6u);
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

}  // namespace

namespace {

// ---- the firmware identity helpers ------------------------------------

TEST_F(SessionSim, FirmwareIdentityFromGetDeviceId) {
  FirmwareInformationRecord record;
  std::memset(&record, 0x7E, sizeof record);
  ASSERT_EQ(CPL_GetFirmwareInformation(&record), 0);
  EXPECT_EQ(std::string(record.Identity, 5), "IPMI:");
  EXPECT_EQ(record.BuildNumber, 10);
  EXPECT_EQ(record.IsActive, 1);
  EXPECT_EQ(record.IsDefault, 0);
  EXPECT_EQ(record.RevisionNumber, record.MajorVersion);
  // The default BMC runs firmware 2.14 (minor byte 0x14, BCD), auxiliary 7.
  EXPECT_STREQ(record.Version, "2.14.7");
  EXPECT_EQ(record.MinorVersion, 14);
  EXPECT_EQ(record.unused_0[0], 0x7E) << "other bytes keep what the caller had";
  EXPECT_EQ(bmcsim::open_sessions(), 0) << "the session is closed";

  FirmwareInfo info{};
  ASSERT_EQ(CPL_GetFirmwareList(&info), 0);
  ASSERT_EQ(info.count, 1);
  EXPECT_STREQ(info.list[0], record.Identity);
  CPL_free_FirmwareInfo(&info);
  EXPECT_EQ(info.list, nullptr);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(CPL_IsOperationSupported(), 0);
  EXPECT_EQ(CPL_GetFirmwareInformation(nullptr), 1);
}

TEST_F(SessionSim, FirmwareIdentityFailureClosesTheSession) {
  bmcsim::Fault fault;
  ASSERT_TRUE(bmcsim::parse_fault_mode("cc=0xC1", &fault));
  fault.command = "IPMICMD_GetDeviceID";
  ASSERT_TRUE(bmcsim::set_fault(fault));
  FirmwareInformationRecord record{};
  EXPECT_EQ(CPL_GetFirmwareInformation(&record), 1);
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

}  // namespace
