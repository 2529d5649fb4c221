// Accounts, identities and the account management service through the
// object manager and the real libClassWorks, on the simulated BMC's user
// table: what is listed, what a modify, delete or CreateAccount changes and
// what they refuse (with the user table left as it was), and that no
// password is kept anywhere in the clear.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "AccountsRoot.h"

// The exported routine that enables or disables a user, which no class
// method calls.
extern "C" int PH_RequestStateChange(const CMPIBroker *broker, const CMPIObjectPath *account,
                                     uint32_t state);

namespace {

using accounts_test::AccountsRoot;

class Accounts : public AccountsRoot {
 protected:
  // The names of users 1..10 as the BMC holds them, and whether the
  // fixture's two users still log in with their passwords.
  std::string table() {
    std::string t;
    for (int id = 1; id <= 10; ++id) t += name_of(id) + "/" + std::to_string(enabled(id)) + " ";
    return t + (login("admin", "fixture-admin") == 0 ? "admin-in " : "admin-out ") +
           (login("operator", "fixture-operator") == 0 ? "operator-in" : "operator-out");
  }

  CMPIArgs *create_args(const char *user, CMPIData password, CMPIObjectPath *system = nullptr) {
    CMPIInstance *tmpl = CMNewInstance(om::broker(), path("CIM_Account"), nullptr);
    if (user) CMSetProperty(tmpl, "UserID", user, CMPI_chars);
    CMSetProperty(tmpl, "UserPassword", &password.value, password.type);
    CMPIArgs *in = args();
    CMAddArg(in, "AccountTemplate", &tmpl, CMPI_instance);
    CMPIObjectPath *sys = system ? system : this->system();
    CMAddArg(in, "System", &sys, CMPI_ref);
    return in;
  }
  CMPIObjectPath *management_service() {
    return service("CIM_AccountManagementService", "Account Management Service");
  }
};

TEST_F(Accounts, DefaultServerListsItsUsers) {
  om::Status st;
  auto accounts = enumerate("CIM_Account", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(accounts.size(), 4u)
      << "users 1 to 3 and the mail daemon's 10; the free slots 4 to 9 are not listed";
  const char *users[] = {"anonymous", "admin", "operator"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(users[i]);
    EXPECT_EQ(prop(accounts[i], "Name"), "IPMI User-" + std::to_string(i + 1));
    EXPECT_EQ(prop(accounts[i], "UserID"), users[i]);
    EXPECT_EQ(prop(accounts[i], "ElementName"), users[i]);
    EXPECT_EQ(texts(accounts[i], "OrganizationName"), std::vector<std::string>{"zoq"});
    CMPIData password = CMGetProperty(accounts[i], "UserPassword", nullptr);
    EXPECT_EQ(password.type, CMPI_stringA);
    EXPECT_TRUE(password.state & CMPI_nullValue) << "published without a value";
    EXPECT_TRUE(CMGetProperty(accounts[i], "PasswordExpiration", nullptr).state & CMPI_nullValue);
    EXPECT_EQ(CMGetProperty(accounts[i], "UserPasswordEncoding", nullptr).value.uint32, 2u);
    EXPECT_FALSE(has(accounts[i], "UserPasswordEncryptionAlgorithm")) << "feature off";
  }
  EXPECT_EQ(CMGetProperty(accounts[0], "EnabledState", nullptr).value.uint16, 3) << "disabled";
  EXPECT_EQ(CMGetProperty(accounts[1], "EnabledState", nullptr).value.uint16, 2);
  EXPECT_EQ(prop(accounts[3], "Name"), "IPMI User-10");
  EXPECT_EQ(prop(accounts[3], "UserID"), "alertmaild");
  EXPECT_EQ(names("CIM_Account").size(), 4u);

  auto identities = enumerate("CIM_Identity", &st);
  ASSERT_EQ(identities.size(), 4u);
  EXPECT_EQ(prop(identities[2], "InstanceID"), "operator");
  EXPECT_EQ(prop(identities[2], "ElementName"), "Identity for user: operator");

  auto caps = enumerate("CIM_AccountManagementCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(prop(caps[0], "InstanceID"), "AccountManagementCapabilities1");
  EXPECT_EQ(CMGetProperty(caps[0], "MaximumAccountsSupported", nullptr).value.uint16, 10);
  EXPECT_EQ(ints(caps[0], "OperationsSupported"), (std::vector<long long>{2, 3, 4}));
  EXPECT_EQ(CMGetProperty(caps[0], "MaxElementNameLen", nullptr).value.uint16, 64);
  EXPECT_EQ(prop(enumerate("CIM_AccountSettingData")[0], "InstanceID"), "AccountSettingData1");
  auto services = enumerate("CIM_AccountManagementService", &st);
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(prop(services[0], "ElementName"), "BMC account management");
  EXPECT_EQ(CMGetProperty(services[0], "EnabledState", nullptr).value.uint16, 2);
}

TEST_F(Accounts, GetsFindUsersByTheirExactName) {
  struct Case {
    CMPIObjectPath *op;
    bool found;
    std::string user;
  } cases[] = {
      {account(2), true, "admin"},
      {account(4), true, ""},  // a free slot still has its account name
      {account("IPMI User-04"), false, ""},
      {account("IPMI User4"), false, ""},
      {account("IPMI User-259"), false, ""},  // not user 3
      {account("IPMI User-11"), false, ""},
      {keyed("CIM_Identity", "InstanceID", "anonymous"), true, "anonymous"},
      {keyed("CIM_Identity", "InstanceID", "operator"), true, "operator"},
      {keyed("CIM_Identity", "InstanceID", "nobody"), false, ""},
      {keyed("CIM_Identity", "InstanceID", ""), false, ""},
      {keyed("CIM_AccountManagementCapabilities", "InstanceID", "AccountManagementCapabilities1"),
       true, ""},
      {keyed("CIM_AccountManagementCapabilities", "InstanceID", "AccountManagementCapabilities2"),
       false, ""},
      {keyed("CIM_AccountSettingData", "InstanceID", "AccountSettingData1"), true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CMGetCharPtr(CDToString(om::broker(), c.op, nullptr)));
    om::Status st;
    const CMPIInstance *inst = get(c.op, &st);
    EXPECT_EQ(inst != nullptr, c.found) << st.message;
    if (!c.found) {
      EXPECT_EQ(st.message, "Failed to Get Instance");
    } else if (has(inst, "UserID")) {
      EXPECT_EQ(prop(inst, "UserID"), c.user);
    }
  }
}

// (The providers' own session logs in as admin, so the tests leave user 2
// enabled and named.)
TEST_F(Accounts, EnabledStateNeedsEnableAndIpmiMessaging) {
  for (const char *change : {"UPDATE user_access SET ipmi_messaging = 0 WHERE user_id = 3",
                             "UPDATE users SET enabled = 0 WHERE id = 3"}) {
    SCOPED_TRACE(change);
    seed();
    state_run(change);
    om::Status st;
    const CMPIInstance *inst = get(account(3), &st);
    ASSERT_NE(inst, nullptr) << st.message;
    EXPECT_EQ(CMGetProperty(inst, "EnabledState", nullptr).value.uint16, 3);
  }
}

TEST_F(Accounts, ModifySetsPasswordAndNameAndKeepsTheRest) {
  const char *password_only[] = {"UserPassword", nullptr};
  state_run("UPDATE users SET enabled = 0 WHERE id = 3");
  // Passwords of 16 characters (the 16-byte form), and of 17 and 20 (the
  // 20-byte form, which the BMC needs for more than 16).
  for (std::string pw : {std::string(16, 'a'), std::string("seventeen-chars-p"),
                         std::string("twenty-character-pw!")}) {
    SCOPED_TRACE(pw);
    om::Status st = modify(account(3), {{"UserPassword", passwords({pw})}}, password_only);
    ASSERT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(enabled(3), 0) << "a disabled user stays disabled";
    state_run("UPDATE users SET enabled = 1 WHERE id = 3");
    EXPECT_EQ(login("operator", pw), 0);
    EXPECT_NE(login("operator", "fixture-operator"), 0) << "the old password is gone";
    state_run("UPDATE users SET enabled = 0 WHERE id = 3");
  }
  EXPECT_EQ(privilege(3), IPMI_PRIV_OPERATOR);

  // Without a property list the changed properties are found by comparison.
  state_run("UPDATE users SET enabled = 1 WHERE id = 3");
  om::Status st = modify(account(3), {{"UserID", text_value("ops")}});
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(name_of(3), "ops");
  EXPECT_EQ(login("ops", "twenty-character-pw!"), 0);
  const CMPIInstance *renamed = get(account(3), &st);
  ASSERT_NE(renamed, nullptr) << st.message;
  EXPECT_EQ(prop(renamed, "UserID"), "ops");
}

TEST_F(Accounts, RefusedModifiesChangeNothing) {
  const std::string before = table();
  const char *element_name[] = {"ElementName", nullptr};
  const char *user_id[] = {"UserID", nullptr};
  const char *password[] = {"UserPassword", nullptr};
  CMPIData single{};
  single.type = CMPI_string;
  single.value.string = CMNewString(om::broker(), "not-an-array", nullptr);
  struct Case {
    const char *what;
    CMPIObjectPath *op;
    std::vector<std::pair<const char *, CMPIData>> props;
    const char **list;
    std::string message;
  } cases[] = {
      {"a property that cannot change",
       account(3),
       {{"ElementName", text_value("x")}},
       element_name,
       "Invalid parameters / No modifyable properties"},
      {"a new name with a changed ElementName",
       account(3),
       {{"UserID", text_value("renamed")}, {"ElementName", text_value("renamed")}},
       nullptr,
       "Invalid Property(s): ElementName"},
      {"nothing changed",
       account(3),
       {{"UserID", text_value("operator")}},
       nullptr,
       "Invalid parameters / No modifyable properties"},
      {"a free slot",
       account(5),
       {{"UserID", text_value("ghost")}, {"UserPassword", passwords({"ghost-pw"})}},
       nullptr,
       "Given instance does not exit\n"},
      {"another user's name",
       account(3),
       {{"UserID", text_value("admin")}},
       user_id,
       "Unable to modify property\n"},
      {"a single password text",
       account(3),
       {{"UserPassword", single}},
       password,
       "Invalid property values \n"},
      {"no password at all",
       account(3),
       {{"UserPassword", passwords({})}},
       password,
       "Invalid property values \n"},
      {"an empty password",
       account(3),
       {{"UserPassword", passwords({""})}},
       password,
       "Invalid property values \n"},
      {"a password of 21 characters",
       account(3),
       {{"UserPassword", passwords({std::string(21, 'p')})}},
       password,
       "Invalid property values \n"},
      {"a path with a bad key",
       account("IPMI User-3\""),
       {{"UserID", text_value("x")}},
       user_id,
       "Invalid input Object Path\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    om::Status st = modify(c.op, c.props, c.list);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(st.message, c.message);
    EXPECT_EQ(table(), before);
  }
  for (std::string name :
       {std::string(""), std::string(17, 'n'), std::string("two words"), std::string("caf\xc3\xa9"),
        std::string("anonymous"), std::string("o'brien"), std::string("a:b")}) {
    SCOPED_TRACE(name);
    om::Status st = modify(account(3), {{"UserID", text_value(name.c_str())}}, user_id);
    EXPECT_EQ(st.message, "Invalid property values \n");
    EXPECT_EQ(table(), before);
  }
}

TEST_F(Accounts, DeleteEmptiesTheSlotButKeepsTheDefaultUsers) {
  struct Case {
    CMPIObjectPath *op;
    std::string message;
  } refused[] = {
      {account(1), "Cannot delete default users"},
      {account(2), "Cannot delete default users"},
      {account(4), "DeleteInstance Failed"},  // a free slot
      {account("IPMI User-67"), "DeleteInstance Failed"},
      {keyed("CIM_Account", "Name", "IPMI User-3"), "DeleteInstance Failed"},
  };
  const std::string before = table();
  for (const Case &c : refused) {
    out_.clear();
    om::Status st = manager_->delete_instance(nullptr, c.op, out_);
    EXPECT_EQ(st.message, c.message);
  }
  EXPECT_EQ(table(), before);
  out_.clear();
  ASSERT_TRUE(manager_->delete_instance(nullptr, account(3), out_).ok());
  EXPECT_EQ(name_of(3), "");
  EXPECT_NE(login("operator", "fixture-operator"), 0);
  EXPECT_EQ(enumerate("CIM_Account").size(), 3u);
}

TEST_F(Accounts, TheLastAdministratorIsNeitherDeletedNorDisabled) {
  const std::string refusal =
      "Refused: the change would leave no enabled user with the Administrator privilege";
  // User 3 the one administrator: the fixture's admin (user 2, whom no
  // delete reaches) and the mail daemon's login (user 10) operators.
  state_run("UPDATE user_access SET privilege = 4 WHERE user_id = 3");
  state_run("UPDATE user_access SET privilege = 3 WHERE user_id IN (2, 10)");
  out_.clear();
  EXPECT_EQ(manager_->delete_instance(nullptr, account(3), out_).message, refusal);
  EXPECT_EQ(name_of(3), "operator");
  EXPECT_EQ(PH_RequestStateChange(om::broker(), account(3), 3), -1);
  EXPECT_EQ(enabled(3), 1);
  // Its name and password are its to change.
  ASSERT_TRUE(modify(account(3), {{"UserID", text_value("boss")}}).ok());
  EXPECT_EQ(name_of(3), "boss");
  EXPECT_EQ(enabled(3), 1);

  // With another administrator, either goes.
  state_run("UPDATE user_access SET privilege = 4 WHERE user_id = 2");
  EXPECT_EQ(PH_RequestStateChange(om::broker(), account(3), 3), 0);
  EXPECT_EQ(enabled(3), 0);
  out_.clear();
  ASSERT_TRUE(manager_->delete_instance(nullptr, account(3), out_).ok());
  EXPECT_EQ(name_of(3), "");
}

TEST_F(Accounts, RequestStateChangeIsAcceptedAndChangesNothing) {
  const std::string before = table();
  CMPIArgs *numbers = args();
  CMPIUint16 three = 3;
  CMAddArg(numbers, "RequestedState", &three, CMPI_uint16);
  CMPIArgs *text = args();
  CMAddArg(text, "RequestedState", "2", CMPI_chars);
  CMPIArgs *flag = args();
  CMPIBoolean yes = 1;
  CMAddArg(flag, "RequestedState", &yes, CMPI_boolean);
  struct Case {
    const char *method;
    CMPIArgs *in;
    CMPIrc rc;
    long long value;
  } cases[] = {
      {"RequestStateChange", numbers, CMPI_RC_OK, 1},
      {"requeststatechange", text, CMPI_RC_OK, 1},
      {"RequestStateChange", flag, CMPI_RC_ERR_TYPE_MISMATCH, -1},
      {"RequestStateChange", args(), CMPI_RC_ERR_INVALID_PARAMETER, -1},
      {"Reset", numbers, CMPI_RC_ERR_NOT_SUPPORTED, -1},
  };
  for (const Case &c : cases) {
    Call call = invoke(account(3), c.method, c.in);
    EXPECT_EQ(call.status.rc, c.rc) << c.method << ": " << call.status.message;
    EXPECT_EQ(call.value, c.value);
    EXPECT_EQ(call.done, 0) << "the result is left open";
  }
  EXPECT_EQ(table(), before);
}

TEST_F(Accounts, CreateAccountTakesTheLowestFreeSlot) {
  Call c = invoke(management_service(), "CreateAccount",
                  create_args("operator1", passwords({"twenty-character-pw!"})));
  ASSERT_TRUE(c.status.ok()) << c.status.message;
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(c.done, 0);
  EXPECT_EQ(name_of(4), "operator1");
  EXPECT_EQ(enabled(4), 1);
  EXPECT_EQ(privilege(4), IPMI_PRIV_USER);
  EXPECT_EQ(login("operator1", "twenty-character-pw!"), 0);
  // The reference names the account as the account class does.
  CMPIData ref = CMGetArg(c.out, "Account", nullptr);
  ASSERT_EQ(ref.type, CMPI_ref);
  EXPECT_EQ(key(ref.value.ref, "Name"), "IPMI User-4");
  om::Status st;
  const CMPIInstance *created = get(ref.value.ref, &st);
  ASSERT_NE(created, nullptr) << st.message;
  EXPECT_EQ(prop(created, "UserID"), "operator1");

  // The last free slot (10 is the mail daemon's) is offered when it is the
  // only one; then none is.
  for (int id = 5; id <= 8; ++id)
    state_run("UPDATE users SET name = 'u" + std::to_string(id) +
              "' WHERE id = " + std::to_string(id));
  c = invoke(management_service(), "CreateAccount", create_args("last", passwords({"pw-last"})));
  EXPECT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(name_of(9), "last");
  c = invoke(management_service(), "CreateAccount", create_args("more", passwords({"pw-more"})));
  EXPECT_EQ(c.status.message, "Failed to create_account");
  EXPECT_EQ(c.value, 2);
}

TEST_F(Accounts, RefusedCreateAccountsChangeNothing) {
  const std::string before = table();
  CMPIData single{};
  single.type = CMPI_string;
  single.value.string = CMNewString(om::broker(), "pw", nullptr);
  CMPIArgs *no_template = args();
  CMPIObjectPath *sys = system();
  CMAddArg(no_template, "System", &sys, CMPI_ref);
  struct Case {
    const char *what;
    CMPIArgs *in;
    std::string message;
  } cases[] = {
      {"no template", no_template, "Failed to get input param AccountTemplate "},
      {"a system of another class",
       create_args("x", passwords({"pw"}), keyed("CIM_HostComputerSystem", "Name", "h")),
       "Failed to get input param System "},
      {"a single password text", create_args("x", single), "Failed to fill account struct"},
      {"no password", create_args("x", passwords({})), "Failed to fill account struct"},
      {"an empty password", create_args("x", passwords({""})), "Failed to fill account struct"},
      {"21 characters", create_args("x", passwords({std::string(21, 'p')})),
       "Failed to fill account struct"},
      {"no name", create_args(nullptr, passwords({"pw"})), "Failed to fill account struct"},
      {"an empty name", create_args("", passwords({"pw"})), "Failed to fill account struct"},
      {"17 characters", create_args("abcdefghijklmnopq", passwords({"pw"})),
       "Failed to fill account struct"},
      {"a blank", create_args("new user", passwords({"pw"})), "Failed to fill account struct"},
      {"not ASCII", create_args("\xc3\xa9t\xc3\xa9", passwords({"pw"})),
       "Failed to fill account struct"},
      {"a name taken", create_args("operator", passwords({"pw"})), "Failed to create_account"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Call call = invoke(management_service(), "CreateAccount", c.in);
    EXPECT_EQ(call.status.message, c.message);
    EXPECT_EQ(call.value, 2);
    EXPECT_EQ(table(), before);
  }
  Call other = invoke(management_service(), "DeleteAccount", create_args("x", passwords({"p"})));
  EXPECT_EQ(other.status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(other.status.message, "Method Not Supported");
}

TEST_F(Accounts, ConcurrentCreateAccountsTakeDifferentSlots) {
  std::vector<std::thread> threads;
  std::vector<long long> values(4, -1);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      om::RequestScope scope;
      om::Recorder result;
      CMPIArgs *in = create_args(("racer" + std::to_string(i)).c_str(), passwords({"pw"}));
      CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
      manager_->invoke_method(nullptr, management_service(), "CreateAccount", in, out, result);
      auto data = result.data();
      if (!data.empty()) values[i] = data[0].value.uint32;
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(values, (std::vector<long long>{0, 0, 0, 0}));
  std::set<std::string> names;
  for (int id = 4; id <= 7; ++id) names.insert(name_of(id));
  EXPECT_EQ(names, (std::set<std::string>{"racer0", "racer1", "racer2", "racer3"}));
}

TEST_F(Accounts, ServiceElementNameIsTheOnlyChange) {
  const char *element_name[] = {"ElementName", nullptr};
  const char *requested[] = {"RequestedState", nullptr};
  CMPIData state{};
  state.type = CMPI_uint16;
  state.value.uint16 = 3;
  om::Status st =
      modify(management_service(), {{"ElementName", text_value("Accounts")}}, element_name);
  ASSERT_TRUE(st.ok()) << st.message;
  st = modify(management_service(), {{"RequestedState", state}}, requested);
  EXPECT_EQ(st.message, "Invalid Property: RequestedState ");
  st = modify(management_service(),
              {{"ElementName", text_value("Both")}, {"RequestedState", state}});
  EXPECT_EQ(st.message, "Invalid Property(s): RequestedState");
  st = modify(service("CIM_AccountManagementService", "Another Service"),
              {{"ElementName", text_value("Other")}}, element_name);
  EXPECT_EQ(st.message, "Invalid input Object Path\n");
  const CMPIInstance *inst = get(management_service(), &st);
  ASSERT_NE(inst, nullptr) << st.message;
  EXPECT_EQ(prop(inst, "ElementName"), "Accounts");
  EXPECT_EQ(CMGetProperty(inst, "RequestedState", nullptr).value.uint16, 12);
}

TEST_F(Accounts, PasswordAlgorithmsFollowTheBuildFeature) {
  manager_.reset();
  features_ += "password_encryption=1\n";
  ClassRoot::SetUp();
  om::Status st;
  const CMPIInstance *admin = get(account(2), &st);
  ASSERT_NE(admin, nullptr) << st.message;
  EXPECT_EQ(CMGetProperty(admin, "UserPasswordEncryptionAlgorithm", nullptr).value.uint16, 1);
  EXPECT_EQ(prop(admin, "OtherUserPasswordEncryptionAlgorithm"), "BlowFish");
  const CMPIInstance *caps = enumerate("CIM_AccountManagementCapabilities")[0];
  EXPECT_EQ(ints(caps, "SupportedUserPasswordEncryptionAlgorithms"), std::vector<long long>{1});
  EXPECT_EQ(texts(caps, "OtherSupportedUserPasswordEncryptionAlgorithms"),
            std::vector<std::string>{"BlowFish"});
}

TEST_F(Accounts, FailuresOfTheBmcFailTheRequest) {
  ASSERT_TRUE(
      bmcsim::set_fault({"IPMICMD_GetUserAccess", bmcsim::FaultMode::kCompletionCode, 0xC3, -1}));
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_Account", &st).empty()) << "no user whose access is unread";
  EXPECT_TRUE(st.ok());
  ASSERT_TRUE(bmcsim::clear_faults());
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_GetMaxNumUsers", bmcsim::FaultMode::kFail, -1, -1}));
  enumerate("CIM_Identity", &st);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_TRUE(enumerate("CIM_AccountManagementCapabilities", &st).empty());
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(names("CIM_AccountManagementCapabilities", &st).size(), 1u) << "names need no BMC";
  ASSERT_TRUE(bmcsim::clear_faults());
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_ModUser", bmcsim::FaultMode::kCompletionCode, 0xCC, -1}));
  const char *password[] = {"UserPassword", nullptr};
  st = modify(account(3), {{"UserPassword", passwords({"new-pw"})}}, password);
  EXPECT_EQ(st.message, "Unable to modify property\n");
  EXPECT_EQ(login("operator", "fixture-operator"), 0);
}

TEST_F(Accounts, NoPasswordIsKeptInTheClear) {
  const char *password[] = {"UserPassword", nullptr};
  ASSERT_TRUE(modify(account(3), {{"UserPassword", passwords({"Secret-One-1"})}}, password).ok());
  Call c = invoke(management_service(), "CreateAccount",
                  create_args("newbie", passwords({"Secret-Two-2"})));
  ASSERT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(login("newbie", "Secret-Two-2"), 0);
  namespace fs = std::filesystem;
  for (const auto &entry : fs::recursive_directory_iterator(root_.path())) {
    if (!fs::is_regular_file(entry.symlink_status())) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const char *secret : {"Secret-One-1", "Secret-Two-2"})
      EXPECT_EQ(bytes.str().find(secret), std::string::npos) << entry.path() << " holds " << secret;
  }
}

}  // namespace
