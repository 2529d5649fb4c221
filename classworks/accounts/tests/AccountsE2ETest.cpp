// Accounts and roles end to end: a staged root, cimomd on an ephemeral
// loopback port, driven by wbemcli.  The object manager's HTTP Basic login
// checks the simulated BMC's user table, so an account created, given a new
// password or deleted through CIM changes who logs in on the next request.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wbem_suite.h"

namespace {

class AccountsE2E : public cimom_test::WbemSuite<AccountsE2E> {
 protected:
  // True when the user gets in with that password.
  static bool logs_in(const std::string &user, const std::string &password) {
    cimom_test::Run r = wbemcli({"ein", url("CIM_AccountSettingData", user, password)});
    EXPECT_TRUE(r.status == 0 || r.output.find("Invalid username/password") != std::string::npos)
        << r.output;
    return r.status == 0;
  }
  // The instance path of a service or account of the BMC.
  static std::string scoped(const char *cls, const std::string &name) {
    return std::string(cls) + ".Name=\"" + name +
           "\",SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"" + cls +
           "\",SystemName=\"" + system_name() + "\"";
  }
  static std::string system_name() {
    static std::string name;
    if (name.empty()) {
      cimom_test::Run r = wbemcli({"ein", url("CIM_AccountManagementService")});
      auto at = r.output.find("SystemName=\"");
      if (at != std::string::npos) {
        at += 12;
        name = r.output.substr(at, r.output.find('"', at) - at);
      }
    }
    return name;
  }
};

TEST_F(AccountsE2E, EveryClassListsTheDefaultServer) {
  struct Case {
    const char *cls;
    std::vector<std::string> expected;
  } cases[] = {
      {"CIM_Account",
       {"-UserID=\"anonymous\"", "-UserID=\"admin\"", "-UserID=\"operator\"",
        "-Name=\"IPMI User-3\"", "-OrganizationName=\"zoq\""}},
      {"CIM_Identity", {"-InstanceID=\"admin\"", "-ElementName=\"Identity for user: operator\""}},
      {"CIM_AccountManagementService", {"-ElementName=\"BMC account management\""}},
      {"CIM_AccountManagementCapabilities",
       {"-OperationsSupported=2,3,4", "-MaximumAccountsSupported=10"}},
      {"CIM_AccountSettingData", {"-InstanceID=\"AccountSettingData1\""}},
      {"CIM_Role",
       {"-Name=\"SM CLP Admin\"", "-Name=\"SM CLP Read Only\"", "-Name=\"IPMI Administrator\""}},
      {"CIM_Privilege",
       {"-InstanceID=\"SM CLP Operator\"", "-ActivityQualifiers=\"show\",\"set\",\"reset\""}},
      {"CIM_RoleBasedManagementCapabilities",
       {"-InstanceID=\"CLP Role Based Management Capabilities\"", "-SupportedMethods=2,4,5"}},
      {"CIM_ConcreteCollection", {"-InstanceID=\"CLP Roles\""}},
      {"CIM_RoleBasedAuthorizationService",
       {"-Name=\"CLP Role Based Authorization Service\"",
        "-Name=\"IPMI Role Based Authorization Service\""}},
  };
  for (const Case &c : cases) expect({"ei", "-nl", url(c.cls)}, 0, c.expected);
}

TEST_F(AccountsE2E, AnAccountFromCreationToDeletion) {
  const std::string first = "First-pass-1", second = "Second-pass-2";
  ASSERT_FALSE(logs_in("carol", first));

  cimom_test::Run created =
      wbemcli({"cm", url(scoped("CIM_AccountManagementService", "Account Management Service")),
               "CreateAccount.AccountTemplate=\"<INSTANCE CLASSNAME='CIM_Account'>"
               "<PROPERTY NAME='UserID' TYPE='string'><VALUE>carol</VALUE></PROPERTY>"
               "<PROPERTY.ARRAY NAME='UserPassword' TYPE='string'><VALUE.ARRAY><VALUE>" +
                   first +
                   "</VALUE></VALUE.ARRAY></PROPERTY.ARRAY></INSTANCE>\","
                   "System=root/cimv2:CIM_SPComputerSystem.Name=\"" +
                   system_name() + "\",CreationClassName=\"CIM_SPComputerSystem\""});
  ASSERT_EQ(created.status, 0) << created.output;
  EXPECT_NE(created.output.find("CreateAccount: 0"), std::string::npos) << created.output;
  EXPECT_NE(created.output.find("CIM_Account.Name=\"IPMI User-4\""), std::string::npos);
  EXPECT_TRUE(logs_in("carol", first));

  const std::string account = scoped("CIM_Account", "IPMI User-4");
  cimom_test::Run got = wbemcli({"gi", "-nl", url(account)});
  EXPECT_NE(got.output.find("-UserID=\"carol\""), std::string::npos) << got.output;
  EXPECT_NE(got.output.find("-EnabledState=2"), std::string::npos) << got.output;

  cimom_test::Run changed = wbemcli({"mi", url(account), "UserPassword=\"" + second + "\""});
  EXPECT_EQ(changed.status, 0) << changed.output;
  EXPECT_FALSE(logs_in("carol", first)) << "the old password is refused";
  EXPECT_TRUE(logs_in("carol", second));

  const std::string ipmi =
      scoped("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service");
  cimom_test::Run assigned =
      wbemcli({"cm", url(ipmi),
               "AssignRoles.Identity=root/cimv2:CIM_Identity.InstanceID=\"IPMI User-4\","
               "Roles=root/cimv2:CIM_Role.Name=\"IPMI Operator\",CreationClassName=\"CIM_Role\""});
  EXPECT_NE(assigned.output.find("AssignRoles: 0"), std::string::npos) << assigned.output;
  cimom_test::Run shown =
      wbemcli({"cm", url(ipmi, "carol", second),
               "ShowRoles.Subject=root/cimv2:CIM_Identity.InstanceID=\"IPMI User-4\""});
  EXPECT_NE(shown.output.find("ShowRoles: 0"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("<VALUE>IPMI Operator</VALUE>"), std::string::npos) << shown.output;
  EXPECT_TRUE(logs_in("carol", second)) << "a role keeps the user enabled";

  cimom_test::Run deleted = wbemcli({"di", url(account)});
  EXPECT_EQ(deleted.status, 0) << deleted.output;
  EXPECT_FALSE(logs_in("carol", second));
  cimom_test::Run gone = wbemcli({"ei", url("CIM_Identity")});
  EXPECT_EQ(gone.output.find("carol"), std::string::npos) << gone.output;

  // Neither password is kept or logged anywhere in the clear. The media
  // images the staging made (sparse, hundreds of megabytes, never written by
  // the stack) are the only files left unread.
  const std::string &log = daemon_->process().output();
  for (const std::string &secret : {first, second}) EXPECT_EQ(log.find(secret), std::string::npos);
  constexpr std::uintmax_t kLargestWrittenFile = 16u << 20;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root_->path())) {
    if (!std::filesystem::is_regular_file(entry.symlink_status())) continue;
    if (std::filesystem::file_size(entry.path()) > kLargestWrittenFile) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const std::string &secret : {first, second})
      EXPECT_EQ(bytes.str().find(secret), std::string::npos) << entry.path();
  }
}

TEST_F(AccountsE2E, BadInputIsRefusedWithItsReason) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"di", url(scoped("CIM_Account", "IPMI User-2"))}, "Cannot delete default users"},
      {{"mi", url(scoped("CIM_Account", "IPMI User-3")), "UserID=\"two words\""},
       "Invalid property values"},
      {{"mi", url(scoped("CIM_Account", "IPMI User-3")),
        "UserPassword=\"" + std::string(21, 'x') + "\""},
       "Invalid property values"},
      {{"cm",
        url(scoped("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service")),
        "ShowAccess.Subject=root/cimv2:CIM_Identity.InstanceID=\"IPMI User-2\","
        "Target=root/cimv2:CIM_SPComputerSystem.Name=\"x\""},
       "No explicit privilege available for IPMI Service"},
      // The fixture's admin, once the mail daemon's login is an operator,
      // is its one administrator.
      {{"cm",
        url(scoped("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service")),
        "AssignRoles.Identity=root/cimv2:CIM_Identity.InstanceID=\"IPMI User-2\","
        "Roles=root/cimv2:CIM_Role.Name=\"IPMI No Access\",CreationClassName=\"CIM_Role\""},
       "Refused: the change would leave no enabled user with the Administrator privilege"},
  };
  const std::string assign_roles =
      url(scoped("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service"));
  cimom_test::Run demoted =
      wbemcli({"cm", assign_roles,
               "AssignRoles.Identity=root/cimv2:CIM_Identity.InstanceID=\"IPMI User-10\","
               "Roles=root/cimv2:CIM_Role.Name=\"IPMI Operator\",CreationClassName=\"CIM_Role\""});
  ASSERT_EQ(demoted.status, 0) << demoted.output;
  for (const Case &c : cases) {
    cimom_test::Run r = wbemcli(c.args);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
  }
  EXPECT_TRUE(logs_in("operator", "fixture-operator"));
  EXPECT_TRUE(logs_in("admin", "fixture-admin"));
}

// With the password-encryption build feature on, the password algorithm
// properties appear.  Inside cimomd the entry library exports a feature
// record of the same name as libClassWorks's, which nothing fills; the
// properties show that the classes read the record PH_Init filled.
class AccountsWithPasswordEncryption
    : public cimom_test::WbemSuite<AccountsWithPasswordEncryption> {
 protected:
  static void SetUpTestSuite() {
    start({}, [] {
      // The default firmware's features, with the last setting of a name winning.
      std::ifstream in(root_->path() / "etc/buildopts.conf");
      std::stringstream features;
      features << in.rdbuf() << "password_encryption=1\n";
      root_->write("/etc/buildopts.conf", features.str());
    });
  }
};

TEST_F(AccountsWithPasswordEncryption, AccountsPublishThePasswordAlgorithms) {
  expect({"ei", "-nl", url("CIM_Account")}, 0,
         {"-UserID=\"admin\"", "-UserPasswordEncryptionAlgorithm=1",
          "-OtherUserPasswordEncryptionAlgorithm=\"BlowFish\""});
  expect({"ei", "-nl", url("CIM_AccountManagementCapabilities")}, 0,
         {"-SupportedUserPasswordEncryptionAlgorithms=1",
          "-OtherSupportedUserPasswordEncryptionAlgorithms=\"BlowFish\""});
}

}  // namespace
