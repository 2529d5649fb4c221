// Sessions: the local trusted session, user logins against the BMC's user
// table, and commands on sessions that are not open.

#include "sim_test.h"

namespace {

class BmccmdSessionTest : public SimTest {};

TEST_F(BmccmdSessionTest, LocalTrustedSessionOpensAndCloses) {
  EXPECT_EQ(session_.Magic, LIBIPMI_SESSION_MAGIC);
  EXPECT_EQ(session_.Privilege, IPMI_PRIV_ADMIN);
  EXPECT_EQ(session_.UserID, 0);
  EXPECT_EQ(session_.Channel, 1) << "the first LAN channel";
  EXPECT_EQ(bmcsim::open_sessions(), 1);
  EXPECT_EQ(LIBIPMI_CloseSession(&session_), 0);
  EXPECT_EQ(bmcsim::open_sessions(), 0);
  EXPECT_EQ(LIBIPMI_CloseSession(&session_), LIBIPMI_E_FAILED) << "already closed";
}

TEST_F(BmccmdSessionTest, UserLoginsAreCheckedAgainstTheUserTable) {
  struct Case {
    const char *user, *password;
    uint8_t privilege;
    int result;
    uint8_t granted;
  } cases[] = {
      {"admin", "fixture-admin", IPMI_PRIV_ADMIN, 0, IPMI_PRIV_ADMIN},
      {"admin", "fixture-admin", 0, 0, IPMI_PRIV_ADMIN},  // 0: the user's limit
      {"admin", "fixture-admin", IPMI_PRIV_USER, 0, IPMI_PRIV_USER},
      {"operator", "fixture-operator", IPMI_PRIV_OPERATOR, 0, IPMI_PRIV_OPERATOR},
      {"admin", "wrong", IPMI_PRIV_ADMIN, LIBIPMI_E_COMPLETION(0xCC), 0},
      {"admin", "", IPMI_PRIV_ADMIN, LIBIPMI_E_COMPLETION(0xCC), 0},
      {"admin", "fixture-admin-and-more", IPMI_PRIV_ADMIN, LIBIPMI_E_COMPLETION(0xCC), 0},
      {"nobody", "fixture-admin", IPMI_PRIV_USER, LIBIPMI_E_COMPLETION(0xCC), 0},
      {"", "anything", IPMI_PRIV_USER, LIBIPMI_E_COMPLETION(0xCC), 0},  // anonymous: disabled
      {"operator", "fixture-operator", IPMI_PRIV_ADMIN, LIBIPMI_E_COMPLETION(0xD4), 0},
      {"admin", "fixture-admin", 6, LIBIPMI_E_COMPLETION(0xCC), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + std::to_string(c.privilege));
    IPMISession s;
    uint8_t privilege = c.privilege;
    EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, c.user, c.password, &privilege, 0, 2, 30),
              c.result);
    EXPECT_EQ(privilege, c.privilege) << "the privilege byte is only read";
    if (c.result == 0) {
      EXPECT_EQ(s.Privilege, c.granted);
      EXPECT_EQ(LIBIPMI_CloseSession(&s), 0);
    } else {
      EXPECT_NE(s.Magic, LIBIPMI_SESSION_MAGIC) << "a refused session is not open";
    }
  }
  EXPECT_EQ(bmcsim::open_sessions(), 1);
}

TEST_F(BmccmdSessionTest, CommandsOnASessionThatIsNotOpenFail) {
  IPMISession closed = session_;
  ASSERT_EQ(LIBIPMI_CloseSession(&session_), 0);
  IPMISession zeroed{};
  for (IPMISession *s : {&closed, &zeroed, static_cast<IPMISession *>(nullptr)}) {
    ChassisStatus_T status{};
    EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(s, 30, &status), LIBIPMI_E_FAILED);
    GetSensorReadingReq_T request{1};
    GetSensorReadingRes_T reading{};
    EXPECT_EQ(IPMICMD_GetSensorReading(s, &request, &reading, 30), LIBIPMI_E_FAILED);
    EXPECT_EQ(reading.CompletionCode, IPMI_CC_UNSPECIFIED)
        << "a caller that tests only the reply sees the failure";
    EXPECT_EQ(LIBIPMI_HL_PowerOff(s, 30), LIBIPMI_E_FAILED);
  }
  EXPECT_EQ(state_int("SELECT power_on FROM chassis"), 1) << "nothing was carried out";
}

TEST_F(BmccmdSessionTest, ReseedingForgetsOpenSessions) {
  IPMISession old = session_;
  reseed(default_fixture());
  EXPECT_EQ(LIBIPMI_HL_PowerOff(&old, 30), LIBIPMI_E_FAILED);
  EXPECT_EQ(LIBIPMI_HL_PowerOff(&session_, 30), 0);
}

TEST_F(BmccmdSessionTest, MissingArgumentsFailWithoutOpening) {
  IPMISession s;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(nullptr, "", "", &privilege, 0, 2, 30),
            LIBIPMI_E_FAILED);
  EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", nullptr, 0, 2, 30), LIBIPMI_E_FAILED);
  EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, nullptr, nullptr, &privilege, 0, 2, 30), 0)
      << "no name and no password is the local trusted session";
  EXPECT_EQ(LIBIPMI_CloseSession(&s), 0);
  EXPECT_EQ(LIBIPMI_CloseSession(nullptr), LIBIPMI_E_FAILED);
}

}  // namespace
