// Sessions: the local trusted session, user logins against the BMC's user
// table, what a password check costs, commands on sessions that are not
// open, and sessions that time out.

#include <crypt.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "sim_test.h"

namespace {
std::atomic<long long> g_hashes{0};
}  // namespace

// Counts the password hashes libbmccmd computes: the program's own crypt_r
// comes first in the process's symbol search (the program exports it), so
// the library's calls land here and go on to the real one.
extern "C" __attribute__((visibility("default"))) char *crypt_r(const char *phrase,
                                                                const char *setting,
                                                                struct crypt_data *data) {
  using CryptR = char *(*)(const char *, const char *, struct crypt_data *);
  static const auto real = reinterpret_cast<CryptR>(dlsym(RTLD_NEXT, "crypt_r"));
  ++g_hashes;
  return real(phrase, setting, data);
}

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

// A password that matched is recognised without hashing it again, while any
// refusal costs one full hash: a wrong password, an unknown user and a
// disabled one alike, so the time of a refusal tells nothing about the
// account.  A change of password or of the enabled flag counts at once.
TEST_F(BmccmdSessionTest, PasswordChecksCostTheSameForEveryRefusal) {
  auto hashes_of = [](const char *user, const char *password, int expected) {
    long long before = g_hashes.load();
    IPMISession s;
    uint8_t privilege = 0;
    EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, user, password, &privilege, 0, 2, 30), expected)
        << user << "/" << password;
    if (expected == 0) LIBIPMI_CloseSession(&s);
    return g_hashes.load() - before;
  };
  const int refused = LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD);
  hashes_of("operator", "fixture-operator", 0);
  EXPECT_EQ(hashes_of("operator", "fixture-operator", 0), 0) << "matched before";
  EXPECT_EQ(hashes_of("operator", "fixture-operatos", refused), 1) << "wrong password";
  EXPECT_EQ(hashes_of("nobody", "fixture-operator", refused), 1) << "unknown user";
  EXPECT_EQ(hashes_of("", "fixture-operator", refused), 1) << "the anonymous user, disabled";

  // Disabled: refused at once, at the cost of a wrong password.
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 3, 0, nullptr, nullptr, IPMI_PRIV_OPERATOR,
                               IPMI_PRIV_OPERATOR, 0, 0, 0, 30),
            0);
  EXPECT_EQ(hashes_of("operator", "fixture-operator", refused), 1) << "disabled";
  // Enabled with a new password: the old one no longer passes.
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 3, 1, nullptr, "new-secret", IPMI_PRIV_OPERATOR,
                               IPMI_PRIV_OPERATOR, 1, 0, 0, 30),
            0);
  EXPECT_EQ(hashes_of("operator", "fixture-operator", refused), 1) << "changed";
  EXPECT_EQ(hashes_of("operator", "new-secret", 0), 1);
  EXPECT_EQ(hashes_of("operator", "new-secret", 0), 0);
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

// A session unused for longer than the BMC's session time-out ends, as on a
// real BMC: the sessions of a process that died without closing them do
// not stay open for ever.  Every command counts as use.
TEST_F(BmccmdSessionTest, IdleSessionsTimeOut) {
  EXPECT_EQ(state_int("SELECT value FROM settings WHERE name = 'session_timeout'"), 60);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    IPMISession forgotten;
    uint8_t privilege = IPMI_PRIV_ADMIN;
    _exit(LIBIPMI_Create_IPMI_Local_Session(&forgotten, "admin", "fixture-admin", &privilege, 0, 2,
                                            30) == 0
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  IPMISession busy;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&busy, "", "", &privilege, 0, 2, 30), 0);
  EXPECT_EQ(bmcsim::open_sessions(), 3) << "ours, the busy one and the dead process's";

  // Two minutes pass: only the busy session is used meanwhile.
  state_exec("UPDATE sessions SET used = used - 120");
  ChassisStatus_T chassis{};
  state_exec("UPDATE sessions SET used = used + 120 WHERE id = " + std::to_string(busy.SessionID));
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&busy, 30, &chassis), 0);
  EXPECT_EQ(bmcsim::open_sessions(), 1);
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &chassis), LIBIPMI_E_FAILED) << "timed out";
  EXPECT_EQ(LIBIPMI_CloseSession(&session_), LIBIPMI_E_FAILED);
  // The next session opened clears the table of the ended ones.
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
  EXPECT_EQ(state_int("SELECT count(*) FROM sessions"), 2);
  EXPECT_EQ(LIBIPMI_CloseSession(&busy), 0);

  // A fixture sets its own time-out.
  auto fixture = default_fixture();
  fixture["users"]["session_timeout"] = 5;
  reseed(fixture);
  EXPECT_EQ(state_int("SELECT value FROM settings WHERE name = 'session_timeout'"), 5);
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
  state_exec("UPDATE sessions SET used = used - 4");
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &chassis), 0) << "idle 4 s of 5";
  state_exec("UPDATE sessions SET used = used - 6");
  EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &chassis), LIBIPMI_E_FAILED);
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
