// The BMC's users: names, access, changes and their refusals, deletion,
// e-mail addresses, and how passwords are kept.

#include <cstring>
#include <memory>

#include "sim_test.h"

namespace {

// Exercises the BMC's user table through the session that the base fixture opens. Most tests
// change a user through the library and then observe the effect from outside, by reading the name
// back and by opening a second session with that user's name and password. Each test starts from
// the seeded users, so slot numbers and expected names depend on the default fixture. Calls within
// a test build on one another, and their order matters.
class BmccmdUsersTest : public SimTest {
 protected:
  std::string name_of(uint8_t id) {
    GetUserNameReq_T request{id};
    GetUserNameRes_T r{};
    if (IPMICMD_GetUser(&session_, &request, &r, 30) != 0) return "<failed>";
    // A 16-character name fills the field and leaves no room for a NUL, so the length is bounded
    // by the field's size.
    return std::string(reinterpret_cast<char *>(r.UserName),
                       strnlen(reinterpret_cast<char *>(r.UserName), sizeof r.UserName));
  }
  int login(const char *user, const char *password, uint8_t privilege) {
    IPMISession s;
    int result = LIBIPMI_Create_IPMI_Local_Session(&s, user, password, &privilege, 0, 2, 30);
    if (result == 0) LIBIPMI_CloseSession(&s);
    return result;
  }
};

TEST_F(BmccmdUsersTest, UserNamesAndAccessComeFromTheFixture) {
  uint8_t max = 0;
  ASSERT_EQ(LIBIPMI_HL_GetMaxNumUsers(&session_, &max, 30), 0);
  EXPECT_EQ(max, 10);
  EXPECT_EQ(name_of(1), "");
  EXPECT_EQ(name_of(2), "admin");
  EXPECT_EQ(name_of(3), "operator");
  EXPECT_EQ(name_of(4), "");
  // The ids just outside the valid range 1 to 10.
  for (uint8_t id : {0, 11}) {
    GetUserNameReq_T request{id};
    GetUserNameRes_T r{};
    EXPECT_EQ(IPMICMD_GetUser(&session_, &request, &r, 30),
              LIBIPMI_E_COMPLETION(IPMI_CC_PARAM_OUT_OF_RANGE));
    EXPECT_EQ(r.CompletionCode, IPMI_CC_PARAM_OUT_OF_RANGE);
  }

  struct Case {
    uint8_t channel, user;
    int result;
    uint8_t enabled_bits, privilege;
  } cases[] = {
      {IPMI_CHANNEL_PRESENT, 2, 0, 0x40, IPMI_PRIV_ADMIN},
      {IPMI_CHANNEL_PRESENT, 3, 0, 0x40, IPMI_PRIV_OPERATOR},
      {8, 2, 0, 0x40, IPMI_PRIV_ADMIN},
      {1, 1, 0, 0x80, IPMI_PRIV_NO_ACCESS},
      {1, 5, 0, 0x80, IPMI_PRIV_NO_ACCESS},
      {5, 2, LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.user));
    GetUserAccessReq_T request{c.channel, c.user};
    GetUserAccessRes_T r{};
    ASSERT_EQ(IPMICMD_GetUserAccess(&session_, &request, &r, 30), c.result);
    // A refused request has no reply fields worth checking.
    if (c.result != 0) continue;
    EXPECT_EQ(r.MaxNumUserIDs, 10);
    // One byte carries two values: the top two bits give this user's state and the low six the
    // number of enabled users. For user 2 that makes 0x43, for user 5 0x83.
    EXPECT_EQ(r.EnabledUserIDs & 0xC0, c.enabled_bits);
    EXPECT_EQ(r.EnabledUserIDs & 0x3F, 3) << "admin, operator and alertmaild are enabled";
    EXPECT_EQ(r.ChannelAccess & 0x0F, c.privilege);
  }
}

// The rows run against one shared state, so a change that slipped through would show in the checks
// after its row. Each password length is one past its form's limit, and adding 0x80 to the id
// selects the 20-byte form: user 3 is sent as 0x83.
TEST_F(BmccmdUsersTest, RefusedChangesChangeNothing) {
  const int invalid = LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD);
  const int too_long = LIBIPMI_E_COMPLETION(IPMI_CC_REQUEST_DATA_LENGTH);
  struct Case {
    const char *what;
    uint8_t id, set_password;
    const char *name, *password;
    uint8_t privilege, set_name, new_user;
    int result;
  } cases[] = {
      {"user id 0", 0, 1, "x", "pw", 3, 1, 0, invalid},
      {"user id beyond the table", 11, 1, "x", "pw", 3, 1, 0, invalid},
      {"privilege 7", 3, 1, "operator", "pw", 7, 0, 0, invalid},
      {"new user on a used slot", 3, 1, "someone", "pw", 3, 1, 1, invalid},
      {"a name for the anonymous user", 1, 0, "anon", nullptr, 3, 1, 0, invalid},
      {"another user's name", 3, 1, "admin", "pw", 3, 1, 0, invalid},
      {"password flag without a password", 3, 1, "operator", nullptr, 3, 0, 0, invalid},
      {"17 characters in the 16-byte form", 3, 1, "operator", "12345678901234567", 3, 0, 0,
       too_long},
      {"21 characters in the 20-byte form", 3 | 0x80, 1, "operator", "123456789012345678901", 3, 0,
       0, too_long},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The 0 after the two privileges is the enable flag, so a row that wrongly took effect on user
    // 3 would disable it and the login below would fail.
    EXPECT_EQ(LIBIPMI_HL_ModUser(&session_, c.id, c.set_password, c.name, c.password, c.privilege,
                                 c.privilege, 0, c.set_name, c.new_user, 30),
              c.result);
    EXPECT_EQ(name_of(3), "operator");
    // The login also proves that the old password still holds, which the name check cannot show.
    EXPECT_EQ(login("operator", "fixture-operator", IPMI_PRIV_OPERATOR), 0) << "still enabled";
  }
}

TEST_F(BmccmdUsersTest, NewUserWithTheLongPasswordFormLogsIn) {
  const char *password = "twenty-char-password";  // 20 characters
  ASSERT_EQ(std::strlen(password), 20u);
  // Id 4 with the long-form bit is 0x84; the slot used is still 4, as the name check shows.
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 4 | 0x80, 1, "newuser", password, IPMI_PRIV_USER,
                               IPMI_PRIV_USER, 1, 1, 1, 30),
            0);
  EXPECT_EQ(name_of(4), "newuser");
  EXPECT_EQ(login("newuser", password, IPMI_PRIV_USER), 0);
  // The password is right, but the user's limit is below the privilege asked for.
  EXPECT_EQ(login("newuser", password, IPMI_PRIV_OPERATOR),
            LIBIPMI_E_COMPLETION(IPMI_CC_INSUFFICIENT_PRIVILEGE));
  // With the password flag 0 a null password is accepted, unlike the refused row above that sets
  // the flag; the enable flag 0 is what ends the logins.
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 4, 0, "ignored", nullptr, IPMI_PRIV_OPERATOR,
                               IPMI_PRIV_OPERATOR, 0, 0, 0, 30),
            0);
  EXPECT_EQ(name_of(4), "newuser") << "name flag 0 keeps the name";
  EXPECT_EQ(login("newuser", password, IPMI_PRIV_USER), LIBIPMI_E_COMPLETION(0xCC)) << "disabled";
}

TEST_F(BmccmdUsersTest, LongNamesAreCutToSixteenCharacters) {
  // A name without a terminating NUL in exactly its own room: nothing past
  // the 16 kept characters is read.
  auto name = std::make_unique<char[]>(16);
  // Copies exactly 16 bytes, so the array holds no terminator.
  std::memcpy(name.get(), "abcdefghijklmnop", 16);
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 5, 1, name.get(), "pw5", IPMI_PRIV_USER, IPMI_PRIV_USER,
                               1, 1, 1, 30),
            0);
  EXPECT_EQ(name_of(5), "abcdefghijklmnop");
  ASSERT_EQ(LIBIPMI_HL_ModUser(&session_, 6, 1, "abcdefghijklmnopqrstuvwxyz", "pw6", IPMI_PRIV_USER,
                               IPMI_PRIV_USER, 1, 1, 1, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD))
      << "cut, it is the name user 5 has";
  EXPECT_EQ(login("abcdefghijklmnop", "pw5", IPMI_PRIV_USER), 0);
}

TEST_F(BmccmdUsersTest, DeletedUsersFreeTheirSlot) {
  ASSERT_EQ(LIBIPMI_HL_DelUser(&session_, 3, 30), 0);
  EXPECT_EQ(name_of(3), "");
  // The same code as for a disabled user: the login result does not tell a deleted user from a
  // disabled one.
  EXPECT_EQ(login("operator", "fixture-operator", IPMI_PRIV_OPERATOR), LIBIPMI_E_COMPLETION(0xCC));
  EXPECT_EQ(LIBIPMI_HL_DelUser(&session_, 12, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));

  uint8_t id = 0;
  ASSERT_EQ(LIBIPMI_HL_AddUser(&session_, "carol", "carol-pw", &id, IPMI_PRIV_OPERATOR, 1, 30), 0);
  EXPECT_EQ(id, 3) << "the first free slot from id 2";
  EXPECT_EQ(login("carol", "carol-pw", IPMI_PRIV_OPERATOR), 0);
  // Refused for the name alone, since slots 4 to 9 are still free at this point.
  EXPECT_EQ(LIBIPMI_HL_AddUser(&session_, "carol", "x", &id, IPMI_PRIV_USER, 1, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
  // Carol holds 3, so these six users take 4 to 9. With admin in 2 and the anonymous user in 1
  // outside the search, the next add finds no slot. The names differ because a repeated one would
  // be refused first.
  for (int n = 4; n <= 9; ++n)  // 10 is alertmaild's
    ASSERT_EQ(LIBIPMI_HL_AddUser(&session_, ("u" + std::to_string(n)).c_str(), "pw", &id,
                                 IPMI_PRIV_USER, 1, 30),
              0);
  EXPECT_EQ(LIBIPMI_HL_AddUser(&session_, "one-too-many", "pw", &id, IPMI_PRIV_USER, 1, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_OUT_OF_SPACE));
}

TEST_F(BmccmdUsersTest, EmailAddressesAndStoredPasswords) {
  auto email = std::make_unique<char[]>(LIBIPMI_USER_EMAIL_SIZE);
  ASSERT_EQ(IPMICMD_ZOQGetUserEmail(&session_, 2, email.get(), 30), 0);
  EXPECT_STREQ(email.get(), "admin@bmc.example.com");
  // The buffer still holds the admin's address, so an empty string here shows that the call wrote
  // a terminator for a user without an address.
  ASSERT_EQ(IPMICMD_ZOQGetUserEmail(&session_, 4, email.get(), 30), 0);
  EXPECT_STREQ(email.get(), "");

  std::string hash = state_text("SELECT password_hash FROM users WHERE id = 2");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(hash.rfind("$6$", 0), 0u) << "a salted SHA-512 crypt hash";
  EXPECT_EQ(hash.find("fixture-admin"), std::string::npos);
  EXPECT_NE(hash, state_text("SELECT password_hash FROM users WHERE id = 3"));
}

}  // namespace
