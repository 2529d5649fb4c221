// CreateIPMISession and CloseIPMISession against a recording stand-in of
// the session hooks (defined here, so it takes the place of the hook
// gate's): the stored parameters reach the hook in the hook's argument
// order, converted as stored; a store without parameters never reaches
// it; and the masked service-configuration values.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "IpmiSession.h"
#include "bmc/sleep.h"
#include "hookgate.h"
#include "smashstore/seed.h"
#include "test_root.h"

namespace {

// What the stand-in hook saw, one call each.
struct HookCall {
  // The record is filled by position from the hook's parameters, so the fields must keep the
  // hook's order. The pointer serves only to compare identity.
  const IPMISession *session;
  // The texts are copied, so the record does not depend on how long the caller's buffers live.
  std::string host;
  uint16_t port;
  std::string user, password;
  // Wider than the hook's byte parameters, which lets -1 stand for a null privilege pointer.
  int number_c, reserved7, reserved8, privilege, number_e, number_a, number_b, reserved13,
      reserved14, timeout;
};
std::vector<HookCall> g_creates;
std::vector<const IPMISession *> g_closes;
int g_failures_left = 0;  // the next calls that fail

}  // namespace

// Records the call before deciding its result, so refused calls are counted too. The privilege
// arrives by pointer and is read at once, because the pointer need not outlive the call.
int CIM_Create_IPMI20_Session(IPMISession *session, const char *host, uint16_t port,
                              const char *user_name, const char *password, uint8_t number_c,
                              int reserved7, int reserved8, uint8_t *privilege, uint8_t number_e,
                              uint8_t number_a, uint8_t number_b, int reserved13, int reserved14,
                              int timeout) {
  g_creates.push_back({session, host, port, user_name, password, number_c, reserved7, reserved8,
                       privilege ? *privilege : -1, number_e, number_a, number_b, reserved13,
                       reserved14, timeout});
  if (g_failures_left > 0) {
    --g_failures_left;
    return LIBIPMI_E_COMPLETION(IPMI_CC_TIMEOUT);
  }
  return 0;
}

int CIM_Close_Session(IPMISession *session) {
  g_closes.push_back(session);
  return 0;
}

namespace {

unsigned long g_slept_us = 0;
// Adds up the requested microseconds without waiting; a total of 0 shows that no retry pause was
// taken.
void count_sleep(unsigned long us) { g_slept_us += us; }

class SessionArgs : public ::testing::Test {
 protected:
  // The recordings are globals that outlive the fixture, so they are cleared before each test.
  void SetUp() override {
    g_creates.clear();
    g_closes.clear();
    g_failures_left = 0;
    g_slept_us = 0;
    bmc_set_sleep_hook(count_sleep);
  }
  void TearDown() override {
    // Without this, later tests in the same program would keep the counting hook.
    bmc_set_sleep_hook(nullptr);
    unsetenv("DEBUG_PROVIDER");
  }
  // Seeds the main store with one session row of these number texts.
  void store_row(const char *a, const char *b, const char *c, const char *d, const char *e) {
    // The five texts are pasted into the JSON unescaped, so they must not contain quotes or
    // backslashes. They are stored as strings, which lets a row hold "0x11" or "abc".
    std::string fixture = std::string(R"({"main": {"ipmi_session_info": [{"host": "192.0.2.10",
        "port": 623, "user_name": "admin", "password": "fixture-admin", "number_a": ")") +
                          a + R"(", "number_b": ")" + b + R"(", "number_c": ")" + c +
                          R"(", "number_d": ")" + d + R"(", "number_e": ")" + e + R"("}]}})";
    root_.write("/tmp/store.json", fixture);
    // write takes a path inside the root, while seed needs the real one, hence the prefix. seed
    // returns an error text, and an empty one means success.
    ASSERT_EQ(smashstore::seed((root_.path() / "tmp/store.json").string()), "");
  }
  testing_support::TestRoot root_;
};

TEST_F(SessionArgs, StoredParametersReachTheHookInItsOrder) {
  struct Case {
    const char *what;
    const char *a, *b, *c, *d, *e;
    int number_a, number_b, number_c, privilege, number_e;
  };
  // Each text is read with its C prefix, so "010" is 8, then cut to a byte: "257" (0x101) gives 1
  // and "-1" gives 0xFF. The replacement of E by 4 comes after the cut, since "0x100" becomes 0
  // and is passed as 4.
  const Case cases[] = {
      {"decimal texts", "1", "2", "3", "4", "5", 1, 2, 3, 4, 5},
      {"E of 0 is passed as 4", "0", "0", "0", "3", "0", 0, 0, 0, 3, 4},
      {"hexadecimal and octal texts", "0x11", "010", "0X2", "0x4", "0x0", 0x11, 8, 2, 4, 4},
      {"only the low byte", "0x1FF", "257", "-1", "0x104", "0x100", 0xFF, 1, 0xFF, 4, 4},
      {"empty and non-numeric texts read 0", "", "abc", "", "2", "x", 0, 0, 0, 2, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row must find its own call at index 0.
    g_creates.clear();
    store_row(c.a, c.b, c.c, c.d, c.e);
    IPMISession session{};
    ASSERT_EQ(CreateIPMISession(&session), 0);
    ASSERT_EQ(g_creates.size(), 1u);
    const HookCall &h = g_creates[0];
    EXPECT_EQ(h.session, &session);
    EXPECT_EQ(h.host, "192.0.2.10");
    EXPECT_EQ(h.port, 623);
    EXPECT_EQ(h.user, "admin");
    EXPECT_EQ(h.password, "fixture-admin");
    EXPECT_EQ(h.number_c, c.number_c);
    EXPECT_EQ(h.reserved7, 0);
    EXPECT_EQ(h.reserved8, 0);
    // Number D of the store is what arrives as the privilege.
    EXPECT_EQ(h.privilege, c.privilege);
    EXPECT_EQ(h.number_e, c.number_e);
    EXPECT_EQ(h.number_a, c.number_a);
    EXPECT_EQ(h.number_b, c.number_b);
    EXPECT_EQ(h.reserved13, 0);
    EXPECT_EQ(h.reserved14, 0);
    EXPECT_EQ(h.timeout, 30);
    EXPECT_EQ(g_slept_us, 0u);
  }
}

TEST_F(SessionArgs, WithoutStoredParametersTheHookIsNotCalled) {
  // The seeded store has a main section but no session table, so the parameters are absent rather
  // than empty.
  ASSERT_EQ(smashstore::seed(([&] {
              root_.write("/tmp/empty.json", R"({"main": {}})");
              return (root_.path() / "tmp/empty.json").string();
            })()),
            "");
  // The message on standard output is checked with this variable set; TearDown removes it again.
  setenv("DEBUG_PROVIDER", "YES", 1);
  IPMISession session{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateIPMISession(&session), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t\nUnable to get IPMI Session Info\n");
  EXPECT_TRUE(g_creates.empty());
  // Missing parameters fail at once, with no pause for a retry.
  EXPECT_EQ(g_slept_us, 0u);
}

TEST_F(SessionArgs, NoSessionStorage) {
  // A usable row is stored first, so the null session is the only reason left for the failure.
  store_row("0", "0", "0", "4", "4");
  EXPECT_EQ(CreateIPMISession(nullptr), -1);
  EXPECT_TRUE(g_creates.empty());
  EXPECT_EQ(CloseIPMISession(nullptr), -1);
  EXPECT_TRUE(g_closes.empty());
}

TEST_F(SessionArgs, DebugTextOfAnOpenedSession) {
  store_row("0", "0", "0", "4", "4");
  setenv("DEBUG_PROVIDER", "YES", 1);
  IPMISession session{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateIPMISession(&session), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t\nIPMI Connection established \n");
}

// The session was never opened: CloseIPMISession passes on the pointer it is given, and only a
// null one is stopped before the hook.
TEST_F(SessionArgs, CloseHandsTheSessionToTheHook) {
  IPMISession session{};
  EXPECT_EQ(CloseIPMISession(&session), 0);
  EXPECT_EQ(g_closes, std::vector<const IPMISession *>{&session});
}

}  // namespace

namespace {

// A masked value of the service configuration: read when it applies to an
// enabled service, refused otherwise.
TEST(ServiceConfigValue, MaskedValues) {
  struct Case {
    int field;  // -1: no field
    int state, result, value;
  };
  // Bit 7 is masked off, so 0x81 reads as 1. The value 0xFF, a state of 0 and a null field are
  // each refused with -1, and the output then keeps its 99.
  const Case cases[] = {
      {0x00, 1, 0, 0},   {0x02, 1, 0, 2},   {0x81, 1, 0, 1},
      {0xFF, 1, -1, 99}, {0x01, 0, -1, 99}, {-1, 1, -1, 99},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    // For the row with -1 this cast yields 0xFF, but the byte goes unused there because a null
    // pointer is passed instead.
    uint8_t byte = static_cast<uint8_t>(c.field);
    int value = 99;
    EXPECT_EQ(PH_GetValFromSVCCONFcfgStruct(c.field < 0 ? nullptr : &byte, c.state, &value),
              c.result);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
