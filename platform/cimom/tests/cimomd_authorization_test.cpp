// Authorization end to end: cimomd on a staged root, driven with wbemcli as
// the fixture's administrator, its operator and a read-only account made
// with CreateAccount.  What each may do follows its IPMI privilege; a
// refusal answers CIM_ERR_ACCESS_DENIED and leaves the simulated BMC, the
// data stores and the root's files exactly as they were.  The providers'
// own access to the BMC outlives any change to the accounts, and a policy
// that is missing, empty or malformed keeps cimomd from starting.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "messages.h"
#include "wbem_suite.h"

namespace {

namespace fs = std::filesystem;

// The values order the privileges, so tests compare them with <, and they index kPrivilegeNames,
// whose first two entries are blank fillers for 0 and 1.
enum Privilege { kUser = 2, kOperator = 3, kAdministrator = 4 };
const char* const kPrivilegeNames[] = {"", "", "User", "Operator", "Administrator"};

// What as() puts into a URL, with the privilege the tests expect the account to have; the
// privilege is not sent anywhere.
struct Login {
  std::string name, password;
  Privilege privilege;
};

const Login kAdmin{"admin", "fixture-admin", kAdministrator};
const Login kOperatorLogin{"operator", "fixture-operator", kOperator};
// Made by the suite with CreateAccount, which gives the User privilege; the
// fourth slot, the first the fixture leaves free.
const Login kReader{"reader", "Reader-pass-1", kUser};
// Fixed here because the operation table names this account in its arguments; SetUpTestSuite stops
// the suite if CreateAccount hands out another one.
const std::string kReaderAccount = "IPMI User-4";

// Must stand above kIpmiRoles and kAccounts: objects of one source file are initialised from top
// to bottom, and those two call scoped(), which reads this string.
const std::string kSystem = "IPMI Controller 32";
// The object path of an instance scoped by the BMC's own computer system: the class name appears
// both in front and as the CreationClassName key.
std::string scoped(const std::string& cls, const std::string& name) {
  return cls + ".Name=\"" + name + "\",SystemCreationClassName=\"CIM_SPComputerSystem\"," +
         "CreationClassName=\"" + cls + "\",SystemName=\"" + kSystem + "\"";
}
// The host and the BMC are told apart by class and Name. The power requests below pass one of them
// as ManagedElement.
const std::string kHost =
    "CIM_HostComputerSystem.Name=\"Unknown.IPMI BMC DeviceID.32\","
    "CreationClassName=\"CIM_HostComputerSystem\"";
const std::string kBmc =
    "CIM_SPComputerSystem.Name=\"IPMI Controller 32\",CreationClassName=\"CIM_SPComputerSystem\"";
// The host's and the BMC's power services share one class and differ only in their keys, so a rule
// by class alone could not give the first to operators and keep the second for administrators.
const std::string kHostPower =
    "CIM_PowerManagementService.SystemCreationClassName=\"CIM_HostComputerSystem\","
    "CreationClassName=\"CIM_PowerManagementService\","
    "SystemName=\"Unknown.IPMI BMC DeviceID.32\",Name=\"Host Power Management Service\"";
const std::string kBmcPower =
    "CIM_PowerManagementService.SystemCreationClassName=\"CIM_SPComputerSystem\","
    "CreationClassName=\"CIM_PowerManagementService\","
    "SystemName=\"IPMI Controller 32\",Name=\"SP Power Management Service\"";
const std::string kTimeService =
    "CIM_TimeService.SystemCreationClassName=\"CIM_SPComputerSystem\","
    "CreationClassName=\"CIM_TimeService\",SystemName=\"IPMI Controller 32\","
    "Name=\"BMC Time Service\"";
const std::string kIpmiRoles =
    scoped("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service");
const std::string kAccounts = scoped("CIM_AccountManagementService", "Account Management Service");

// CreateAccount's arguments for a new user.
std::string create_account(const std::string& user, const std::string& password) {
  // The account template is an XML instance inside a double-quoted argument, hence the single
  // quotes around its attributes. User and password go in unescaped, so they must hold no quotes
  // and no XML markup.
  return "CreateAccount.AccountTemplate=\"<INSTANCE CLASSNAME='CIM_Account'>"
         "<PROPERTY NAME='UserID' TYPE='string'><VALUE>" +
         user +
         "</VALUE></PROPERTY><PROPERTY.ARRAY NAME='UserPassword' TYPE='string'><VALUE.ARRAY>"
         "<VALUE>" +
         password +
         "</VALUE></VALUE.ARRAY></PROPERTY.ARRAY></INSTANCE>\","
         "System=root/cimv2:" +
         kBmc;
}

// Both arguments are object references: the account's identity, whose InstanceID is the account's
// Name, and a role such as "IPMI Operator".
std::string assign_role(const std::string& account, const std::string& role) {
  return "AssignRoles.Identity=root/cimv2:CIM_Identity.InstanceID=\"" + account +
         "\",Roles=root/cimv2:CIM_Role.Name=\"" + role + "\",CreationClassName=\"CIM_Role\"";
}

// The lines of `after` that `before` lacks (+) and those it lost (-).
std::string changed_lines(const std::string& before, const std::string& after) {
  // set_difference needs sorted input. Sorting also makes the comparison blind to order, so files
  // listed in another sequence do not count as a change.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto a = lines(before), b = lines(after);
  std::vector<std::string> lost, gained;
  // Repeated lines are counted: a line present three times before and twice after is reported lost
  // once.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(lost));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(gained));
  std::string out;
  for (const auto& l : lost) out += "- " + l + "\n";
  for (const auto& l : gained) out += "+ " + l + "\n";
  return out;
}

// Every row of every table of an SQLite file but `volatile_tables`, as text.
std::string rows_of(const fs::path& file, const std::vector<std::string>& volatile_tables = {}) {
  // Opened read-only, so looking at a store neither creates nor alters it. A store that cannot be
  // opened yields a fixed text, which differs from its rows if it could be opened at the other
  // snapshot.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(db);
    return "<cannot open " + file.string() + ">";
  }
  std::vector<std::string> tables;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                     &s, nullptr);
  // The text SQLite returns lasts only until the next step on the statement; emplace_back copies
  // it into a string first.
  while (sqlite3_step(s) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  std::string out;
  for (const std::string& t : tables) {
    if (std::find(volatile_tables.begin(), volatile_tables.end(), t) != volatile_tables.end())
      continue;
    out += "[" + t + "]\n";
    // The table name is quoted so that an unusual one still parses, and the rows come in rowid
    // order to give the same text for the same contents.
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        // A null pointer here stands for an SQL NULL, which is written as the word NULL; building
        // a string from the pointer itself would be undefined.
        const unsigned char* v = sqlite3_column_text(s, c);
        out += (v ? reinterpret_cast<const char*>(v) : "NULL") + std::string("|");
      }
      out += "\n";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// Looks for ".db" anywhere in the name, so SQLite's companions such as "main.db-wal" and
// "main.db-journal" count too. Their bytes can change while the rows stay the same.
bool is_database(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.find(".db") != std::string::npos;
}

// The tests share one root and one daemon, so accounts and settings left by one are there for the
// next. Each test that looks for changes therefore takes its own snapshot first instead of
// assuming a fresh root.
class AuthorizationE2E : public cimom_test::WbemSuite<AuthorizationE2E> {
 protected:
  static void SetUpTestSuite() {
    setenv("BMC_SLEEP_SCALE", "0", 1);  // jobs and services wait for nothing
    start(
        {},
        [] {
          // Few finished jobs kept, to show the store bounded.
          root_->write("/conf/jobs.conf", "[jobs]\nfinished_kept = 3\n");
        },
        [] {
          // The account is made by running wbemcli; where there is none, this returns before the
          // check below could throw.
          if (cimom_test::wbemcli().empty()) return;
          if (make_account(kReader) != kReaderAccount)
            throw std::runtime_error("the reader's account was not made");
        });
  }
  static void TearDownTestSuite() {
    stop();
    // ProvidersE2E runs in the same program, and the setting would otherwise still be in its
    // environment.
    unsetenv("BMC_SLEEP_SCALE");
  }

  // The URL of an object as a login, in a namespace.
  static std::string as(const Login& login, const std::string& object,
                        const std::string& name_space = "root/cimv2") {
    // The credentials travel in the URL itself, unescaped, so the names and passwords of these
    // tests avoid ':', '@' and '/'.
    return "http://" + login.name + ":" + login.password +
           "@127.0.0.1:" + std::to_string(daemon_->port()) + "/" + name_space + ":" + object;
  }

  // All a request could change: every table of the simulated BMC (but its
  // session table and command record, which every login writes) and of
  // the three stores, and every other file under the root's /conf and /tmp
  // and the record of the commands the providers ran.
  static std::string state() {
    // One long text, meant to be taken before and after a request and compared by changed_lines.
    // Each file is preceded by its path, so a new or removed file shows even when it is empty.
    const fs::path root = root_->path();
    // sqlite_sequence is left out with the two tables every login writes, because SQLite keeps its
    // automatic row numbers there and moves them on with each insert.
    std::string out =
        rows_of(root / "conf/bmcsim/bmc.db", {"sessions", "sqlite_sequence", "calls"});
    for (const char* store : {"conf/smash/main.db", "conf/smash/smash.db", "tmp/cimstore/tmp.db"})
      out += std::string(store) + "\n" + rows_of(root / store);
    for (const char* tree : {"conf", "tmp"}) {
      for (const auto& e : fs::recursive_directory_iterator(root / tree)) {
        // Databases are compared by rows above, not by bytes. Directories are passed over, so an
        // empty one that appears is not seen.
        if (!e.is_regular_file() || is_database(e.path())) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        out += e.path().string() + "\n" + bytes.str() + "\n";
      }
    }
    std::ifstream commands(root / "var/log/commands.log");
    std::stringstream ran;
    ran << commands.rdbuf();
    return out + "commands:\n" + ran.str();
  }

  // Makes an account as the administrator: its Name ("IPMI User-<id>"), or
  // "" when none was made.
  static std::string make_account(const Login& login) {
    // Goes through CIM as kAdmin, so it needs the running daemon and the administrator's fixture
    // password still in force.
    cimom_test::Run made =
        wbemcli({"cm", as(kAdmin, kAccounts), create_account(login.name, login.password)});
    const std::string marker = "CIM_Account.Name=\"";
    // The reply names the new account by its object path; the text between the marker and the next
    // quote is its Name, for example IPMI User-4.
    const std::size_t at = made.output.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    return made.output.substr(start, made.output.find('"', start) - start);
  }

  // True when the login gets in with that password.
  static bool logs_in(const std::string& user, const std::string& password) {
    // The request only lists instance names, so trying a password changes none of the settings
    // under test. A failure of any kind counts as not getting in.
    cimom_test::Run r = wbemcli({"ein", daemon_->url("CIM_AccountSettingData", user, password)});
    return r.status == 0;
  }
};

// One operation: the wbemcli arguments for a login, and the privilege it
// needs.  `run` says whether the lowest login allowed carries it out too
// (those that would reset the BMC, flash it or change the logins of the
// table are refused only here; their own suites carry them out).
struct Operation {
  // Names the operation in the failure messages, where the row of the table could not be told
  // otherwise.
  const char* what;
  // A plain function pointer: the lambdas of the table can capture nothing, and so use only the
  // constants and functions of this file.
  std::vector<std::string> (*args)(const Login&);
  Privilege needs;
  bool run;
  // Left empty, it is found in every output, so such a row checks only that access was not denied.
  const char* answer = "";  // in the output of the allowed run
};

// wbemcli's words for each refusal; `what` named in the failure.
void expect_refused(const cimom_test::Run& r, const Operation& op, const Login& login) {
  // Status and text are both asked for, so that another failure of wbemcli cannot pass for a
  // refusal.
  EXPECT_EQ(r.status, 16) << op.what << " as " << login.name << "\n" << r.output;
  EXPECT_NE(r.output.find(std::string("CIM_ERR_ACCESS_DENIED: access denied: ")), std::string::npos)
      << op.what << " as " << login.name << "\n"
      << r.output;
  // For an operator's call made by the reader this is "needs the IPMI privilege Operator; this
  // login has User": the message must give both sides of the comparison, not just the denial.
  EXPECT_NE(r.output.find(std::string("needs the IPMI privilege ") + kPrivilegeNames[op.needs] +
                          "; this login has " + kPrivilegeNames[login.privilege]),
            std::string::npos)
      << op.what << " as " << login.name << "\n"
      << r.output;
}

// The rows run in order on one BMC, and those carried out leave their effects for the rows after
// them. Operations that would spoil a login used later are therefore marked as not run.
TEST_F(AuthorizationE2E, EachLoginMayDoWhatItsPrivilegeAllowsAndARefusalChangesNothing) {
  using A = std::vector<std::string>;
  static const Operation kTable[] = {
      {"read the accounts",
       [](const Login& l) {
         return A{"ei", as(l, "CIM_Account")};
       },
       kUser, true, "UserID=\"admin\""},
      {"show its roles",
       [](const Login& l) {
         // The subject is the reader's account for every login, and the row is placed before any
         // role is assigned.
         return A{
             "cm", as(l, kIpmiRoles),
             "ShowRoles.Subject=root/cimv2:CIM_Identity.InstanceID=\"" + kReaderAccount + "\""};
       },
       kUser, true, "ShowRoles: 0"},
      {"read the time",
       [](const Login& l) {
         return A{"cm", as(l, kTimeService),
                  "ManageTime.GetRequest=true,ManagedElement=root/cimv2:" + kBmc};
       },
       kUser, true, "ManageTime: 0"},
      {"power the host off",
       [](const Login& l) {
         return A{"cm", as(l, kHostPower),
                  "RequestPowerStateChange.PowerState=8,ManagedElement=root/cimv2:" + kHost};
       },
       kOperator, true, "RequestPowerStateChange: 0"},
      {"power the host on",
       [](const Login& l) {
         // Follows the row that powers the host off, and leaves it on as the test of a changed
         // privilege expects.
         return A{"cm", as(l, kHost), "RequestStateChange.RequestedState=2"};
       },
       kOperator, true, "RequestStateChange: 0"},
      {"change the boot order",
       [](const Login& l) {
         return A{
             "cm", as(l, "CIM_BootConfigSetting.InstanceID=\"HostBootConfigSetting\""),
             "ChangeBootOrder.Source=CIM_BootSourceSetting.InstanceID=\"HostBootSource:CDDVD\","
             "CIM_BootSourceSetting.InstanceID=\"HostBootSource:PXE\""};
       },
       kOperator, true, "ChangeBootOrder: 0"},
      // The same two classes have an instance for the BMC itself.
      {"reboot the BMC through its power service",
       [](const Login& l) {
         // The reader and the operator are refused and the administrator's call goes through, so
         // this row fits the single reboot counted at the end.
         return A{"cm", as(l, kBmcPower),
                  "RequestPowerStateChange.PowerState=5,ManagedElement=root/cimv2:" + kBmc};
       },
       kAdministrator, true, "RequestPowerStateChange: 0"},
      {"the same with the host's scoping keys",
       [](const Login& l) {
         // The keys name the host's system but the BMC's service. Every lower login must still be
         // refused, which shows that a scoping key borrowed from the host does not lower the
         // privilege needed.
         return A{
             "cm",
             as(l,
                "CIM_PowerManagementService.SystemCreationClassName=\"CIM_HostComputerSystem\","
                "CreationClassName=\"CIM_PowerManagementService\","
                "SystemName=\"Unknown.IPMI BMC DeviceID.32\",Name=\"SP Power Management "
                "Service\""),
             "RequestPowerStateChange.PowerState=5,ManagedElement=root/cimv2:" + kBmc};
       },
       kAdministrator, false},
      {"boot the BMC's other firmware image",
       [](const Login& l) {
         // ChangeBootOrder again, as for the host above, but on the BMC's own setting: the
         // InstanceID alone raises the need from Operator to Administrator.
         return A{"cm", as(l, "CIM_BootConfigSetting.InstanceID=\"SPBootConfigSetting\""),
                  "ChangeBootOrder.Source=CIM_BootSourceSetting.InstanceID=\"SPBootSource:Image2\","
                  "CIM_BootSourceSetting.InstanceID=\"SPBootSource:Image1\""};
       },
       kAdministrator, true, "ChangeBootOrder: 0"},
      {"disable SSH",
       [](const Login& l) {
         return A{"cm", as(l, scoped("CIM_ProtocolService", "SSHProtocolService")),
                  "RequestStateChange.RequestedState=3"};
       },
       kOperator, true, "RequestStateChange: 0"},
      {"enable SSH",
       [](const Login& l) {
         // Undoes the row before it, so SSH is enabled again for what follows.
         return A{"cm", as(l, scoped("CIM_ProtocolService", "SSHProtocolService")),
                  "RequestStateChange.RequestedState=2"};
       },
       kOperator, true, "RequestStateChange: 0"},
      {"clear the SEL",
       [](const Login& l) {
         return A{"cm", as(l, "CIM_RecordLog.InstanceID=\"IPMI:IPMI Controller 32 SEL Log\""),
                  "ClearLog"};
       },
       kOperator, true, "ClearLog: 0"},
      {"change the administrator's password",
       [](const Login& l) {
         // IPMI User-2 is the administrator's account. Carried out, this would shut kAdmin out of
         // all later rows; logs_in after the loop confirms that the old password still works.
         return A{"mi", as(l, scoped("CIM_Account", "IPMI User-2")), "UserPassword=\"Stolen-1\""};
       },
       kAdministrator, false},
      {"give itself the Administrator role",
       [](const Login& l) {
         // Sent with each lower login's credentials, but always for the reader's account. If it
         // took effect the reader would no longer be a User, and the later refusals would test
         // nothing.
         return A{"cm", as(l, kIpmiRoles), assign_role(kReaderAccount, "IPMI Administrator")};
       },
       kAdministrator, false},
      {"create an account",
       [](const Login& l) {
         return A{"cm", as(l, kAccounts), create_account("mallory", "Mallory-pass-1")};
       },
       kAdministrator, false},
      {"delete the operator",
       [](const Login& l) {
         // IPMI User-3 is the operator, whom the remaining rows still need as a login.
         return A{"di", as(l, scoped("CIM_Account", "IPMI User-3"))};
       },
       kAdministrator, false},
      {"call a method no rule names",
       [](const Login& l) {
         // No such method exists. The lower logins must get the denial and not "Invalid Method
         // Name", so the policy is seen to answer before the method is looked for; the
         // administrator passes it and gets that error.
         return A{"cm", as(l, scoped("CIM_Account", "IPMI User-3")), "Frobnicate"};
       },
       kAdministrator, true, "Invalid Method Name"},
      {"reset the BMC",
       [](const Login& l) {
         return A{"cm", as(l, kBmc), "RequestStateChange.RequestedState=11"};
       },
       kAdministrator, false},
      {"set the time",
       [](const Login& l) {
         // The same method as in "read the time", with GetRequest false: the argument decides
         // between User and Administrator.
         return A{"cm", as(l, kTimeService),
                  "ManageTime.GetRequest=false,TimeData=20240214123005.000000+330,"
                  "ManagedElement=root/cimv2:" +
                      kBmc};
       },
       kAdministrator, true, "ManageTime: 0"},
      {"rename the BMC in DNS",
       [](const Login& l) {
         return A{"mi", as(l, "CIM_DNSSettingData.InstanceID=\"DNSSettingData1\""),
                  "RequestedHostname=\"bmc-rack7\""};
       },
       kAdministrator, true},
      {"install firmware",
       [](const Login& l) {
         return A{"cm",
                  as(l, scoped("CIM_SoftwareInstallationService", "SoftwareInstallationService1")),
                  "InstallFromURI.URI=\"tftp://127.0.0.1/image.fwx\",InstallOptions=4"};
       },
       kAdministrator, false},
      {"create an indication filter",
       [](const Login& l) {
         // The name is used in the object path and again among the properties, and the two must
         // agree for the instance to be created under its own keys.
         const std::string name = "IndicationFilter:IPMIPEF-2-12";
         return A{"ci", as(l, scoped("CIM_IndicationFilter", name), "root/interop"),
                  "SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"CIM_"
                  "IndicationFilter\",SystemName=\"" +
                      kSystem + "\",Name=\"" + name +
                      "\",Query=\"select * from CIM_AlertIndication where PerceivedSeverity=6\""};
       },
       kAdministrator, true},
      {"delete a listener destination",
       [](const Login& l) {
         // Together with the row before, this covers creating and deleting in root/interop; the
         // other rows work in root/cimv2.
         return A{"di", as(l, scoped("CIM_ListenerDestinationCIMXML", "CIMXML-1"), "root/interop")};
       },
       kAdministrator, true},
  };
  // Logins are tried from the lowest up. For a row that needs Operator the reader is refused, the
  // operator carries it out if `run` is set, and the administrator is not tried. A row that needs
  // User has no refusal to check.
  for (const Operation& op : kTable) {
    // Set by the first login that is allowed, so an operation with lasting effects is carried out
    // once and not again by each higher login.
    bool ran = false;
    for (const Login* login : {&kReader, &kOperatorLogin, &kAdmin}) {
      if (login->privilege < op.needs) {
        // Taken anew for each refusal, so changes made by rows already carried out are part of the
        // starting point.
        const std::string before = state();
        expect_refused(wbemcli(op.args(*login)), op, *login);
        // Comparing the differences with an empty text makes a failure print just the lines that
        // changed, not two whole snapshots.
        EXPECT_EQ(changed_lines(before, state()), "") << op.what << " as " << login->name;
      } else if (op.run && !ran) {
        ran = true;
        cimom_test::Run r = wbemcli(op.args(*login));
        // The exit status is not tested here, because a row may be allowed and still end in an
        // error, as the method no rule names does.
        EXPECT_EQ(r.output.find("CIM_ERR_ACCESS_DENIED"), std::string::npos)
            << op.what << " as " << login->name << "\n"
            << r.output;
        EXPECT_NE(r.output.find(op.answer), std::string::npos)
            << op.what << " as " << login->name << "\n"
            << r.output;
      }
    }
  }
  EXPECT_TRUE(logs_in(kAdmin.name, kAdmin.password)) << "the administrator's password stands";
  // The BMC rebooted once: for the administrator alone.
  std::ifstream log(root_->path() / "var/log/commands.log");
  // The command log holds what the providers ran since the root was set up; each line that
  // mentions a reboot counts as one. A log that cannot be read gives 0 and fails the test as well.
  std::string line;
  int reboots = 0;
  while (std::getline(log, line)) reboots += line.find("reboot") != std::string::npos;
  EXPECT_EQ(reboots, 1);
  // A refusal is logged with user, peer and what was refused.
  const std::string logged = daemon_->process().wait_for_line(
      "request of user \"reader\" from 127.0.0.1 refused: access denied: method "
      "RequestPowerStateChange of CIM_PowerManagementService needs the IPMI privilege Operator; "
      "this login has User",
      std::chrono::seconds(5));
  // The line waited for belongs to the reader's attempt to power the host off. The reader's
  // attempt on the BMC's power service would say Administrator instead of Operator.
  EXPECT_NE(logged, "") << daemon_->process().output();
}

// Every InstanceID of a job in wbemcli's output.
std::vector<std::string> job_ids(const std::string& output) {
  std::vector<std::string> ids;
  const std::string marker = "CIM_ConcreteJob.InstanceID=\"";
  for (std::size_t at = output.find(marker); at != std::string::npos;
       at = output.find(marker, at)) {
    // Stepping past the marker puts `at` on the id's first character, and the next search starts
    // from there, so the same marker is not found twice.
    at += marker.size();
    ids.push_back(output.substr(at, output.find('"', at) - at));
  }
  return ids;
}

// Any login may read the time, and each reading leaves a finished job. The test shows that such
// calls push out the oldest finished jobs instead of adding to the store without end.
TEST_F(AuthorizationE2E, AReaderCannotFillTheJobStore) {
  // The store's jobs as the reader lists them, the CLP daemon's left out,
  // in the order the store numbered them.
  auto listed = [] {
    std::vector<std::pair<long, std::string>> jobs;
    // The listing is made as the reader, so what is counted is what that login can see.
    for (const std::string& id : job_ids(wbemcli({"ein", as(kReader, "CIM_ConcreteJob")}).output))
      if (id.find("clp-job") == std::string::npos)
        jobs.emplace_back(std::stol(id.substr(id.rfind(':') + 1)), id);
    // Sorted by the number after the last colon, not by text: as text, a job ending in ":10" would
    // come before one ending in ":9", and the newest job would not be last.
    std::sort(jobs.begin(), jobs.end());
    std::vector<std::string> ids;
    for (const auto& job : jobs) ids.push_back(job.second);
    return ids;
  };
  // Reading the time runs under a job; the root keeps three finished jobs.
  std::vector<std::string> made;
  // Six calls against the limit of three in jobs.conf: the first three jobs must be gone at the
  // end, along with any finished job of an earlier test.
  for (int i = 0; i < 6; ++i) {
    cimom_test::Run r = wbemcli({"cm", as(kReader, kTimeService),
                                 "ManageTime.GetRequest=true,ManagedElement=root/cimv2:" + kBmc});
    ASSERT_NE(r.output.find("ManageTime: 0"), std::string::npos) << r.output;
    const std::vector<std::string> now = listed();
    ASSERT_FALSE(now.empty());
    // Makes sure that the newest job is one of reading the time; otherwise `made` would record
    // some other job and the final comparison would mean nothing. rfind from position 0 tests the
    // beginning only.
    EXPECT_EQ(now.back().rfind("TimeService-ManageTime:", 0), 0u) << now.back();
    made.push_back(now.back());
  }
  // The last three of the six, in order and with nothing else beside them: the whole list is
  // compared, so a job kept too long fails the test like one dropped too early.
  EXPECT_EQ(listed(), std::vector<std::string>(made.end() - 3, made.end()));
}

// A login may change its own password whatever its privilege, yet no other property of its account
// and no other account. Carol is a separate user so that the reader's password stays as the suite
// needs it.
TEST_F(AuthorizationE2E, EveryLoginSetsItsOwnPasswordAndNoOneElses) {
  const Login carol{"carol", "Carol-pass-1", kUser};
  const std::string account = make_account(carol);
  ASSERT_FALSE(account.empty());
  const std::string own = scoped("CIM_Account", account);
  // Taken once carol's account exists, so only the two refused requests lie between the snapshots.
  const std::string before = state();
  cimom_test::Run renamed = wbemcli({"mi", as(carol, own), "UserID=\"carola\""});
  // expect_refused reads just the description and the privilege of the operation, so the argument
  // function can be null here.
  expect_refused(renamed, Operation{"rename itself", nullptr, kAdministrator, false}, carol);
  // The same property that carol may set on her own account, aimed at the reader's: what makes it
  // forbidden is whose account it is.
  cimom_test::Run other = wbemcli(
      {"mi", as(carol, scoped("CIM_Account", kReaderAccount)), "UserPassword=\"Carol-pass-2\""});
  expect_refused(other, Operation{"set another's password", nullptr, kAdministrator, false}, carol);
  EXPECT_EQ(changed_lines(before, state()), "");

  expect({"mi", as(carol, own), "UserPassword=\"Carol-pass-2\""}, 0, {});
  // The old password has to stop working as well as the new one start, which shows that the BMC's
  // user table was changed and the login is checked against it.
  EXPECT_FALSE(logs_in(carol.name, carol.password));
  EXPECT_TRUE(logs_in(carol.name, "Carol-pass-2"));
  // A name in another letter case is another user, whom the BMC does not
  // know.
  EXPECT_FALSE(logs_in("Carol", "Carol-pass-2"));
  EXPECT_FALSE(logs_in("ADMIN", kAdmin.password));
}

// The same bytes are sent three times over one connection while the administrator raises and
// lowers the account between them, so only the privilege can explain the different answers.
TEST_F(AuthorizationE2E, APrivilegeChangedWhileConnectedHoldsFromTheNextRequest) {
  const Login dave{"dave", "Dave-pass-1", kUser};
  const std::string account = make_account(dave);
  ASSERT_FALSE(account.empty());

  // RequestStateChange to Enabled of the host, which is on: an operator's
  // call that changes nothing here.
  const std::string body = cimxml_test::method_call(
      "RequestStateChange",
      "<INSTANCENAME CLASSNAME=\"CIM_HostComputerSystem\"><KEYBINDING NAME=\"Name\"><KEYVALUE "
      "VALUETYPE=\"string\">Unknown.IPMI BMC DeviceID.32</KEYVALUE></KEYBINDING><KEYBINDING "
      "NAME=\"CreationClassName\"><KEYVALUE VALUETYPE=\"string\">CIM_HostComputerSystem"
      "</KEYVALUE></KEYBINDING></INSTANCENAME>",
      "<PARAMVALUE NAME=\"RequestedState\"><VALUE>2</VALUE></PARAMVALUE>");
  // Written out by hand because wbemcli is run afresh for each request, while this test has to
  // keep its connection. The credentials are part of every request, and Content-Length is counted
  // from the body just built.
  const std::string request =
      "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/xml; charset=\"utf-8\"\r\nContent-Length: " +
      std::to_string(body.size()) +
      "\r\nAuthorization: " + cimom_test::basic(dave.name + ":" + dave.password) +
      "\r\nCIMOperation: MethodCall\r\nCIMMethod: RequestStateChange\r\n"
      "CIMObject: root/cimv2:CIM_HostComputerSystem\r\n\r\n" +
      body;
  // 2 is the CIM status code for access denied. It travels in the XML body, so the HTTP status
  // cannot tell a refusal from a success.
  auto refused = [](const std::string& answer) {
    return answer.find("CODE=\"2\"") != std::string::npos;
  };

  cimom_test::RawClient connection(daemon_->port());
  ASSERT_TRUE(connection.send(request));
  std::string answer = connection.receive_answer(std::chrono::seconds(20));
  EXPECT_TRUE(refused(answer)) << answer;

  // Made by wbemcli on a connection of its own; dave's connection stays open and idle meanwhile.
  expect({"cm", as(kAdmin, kIpmiRoles), assign_role(account, "IPMI Operator")}, 0,
         {"AssignRoles: 0"});
  ASSERT_TRUE(connection.send(request)) << "the same connection";
  answer = connection.receive_answer(std::chrono::seconds(20));
  EXPECT_EQ(cimom_test::http_status(answer), 200) << answer;
  EXPECT_FALSE(refused(answer)) << answer;
  // Not being refused is not enough, as another CIM error would pass that test too; a return value
  // shows that the method was carried out.
  EXPECT_NE(answer.find("<RETURNVALUE"), std::string::npos) << answer;

  // The way down matters as much as the way up: a privilege remembered from the second request
  // would let this third one through.
  expect({"cm", as(kAdmin, kIpmiRoles), assign_role(account, "IPMI User")}, 0, {"AssignRoles: 0"});
  ASSERT_TRUE(connection.send(request));
  answer = connection.receive_answer(std::chrono::seconds(20));
  EXPECT_TRUE(refused(answer)) << answer;
}

TEST_F(AuthorizationE2E, ABadPolicyKeepsTheObjectManagerFromStarting) {
  // The files lie under the root's /tmp, which state() also reads; that does no harm, since each
  // test compares only its own two snapshots.
  const fs::path dir = root_->path() / "tmp/policies";
  fs::create_directories(dir);
  std::ofstream(dir / "empty") << "# nothing but a comment\n";
  std::ofstream(dir / "malformed") << "user GetInstance *\n\nusers EnumerateInstances *\n";
  // The file named "missing" is not created above, which is the point of its case.
  struct Case {
    const char* file;
    std::string said;
  } cases[] = {
      {"missing", "cannot read authorization policy " + (dir / "missing").string()},
      {"empty", (dir / "empty").string() + ": holds no rule"},
      {"malformed", (dir / "malformed").string() + ":3: unknown privilege 'users'"},
  };
  for (const Case& c : cases) {
    // Runs beside the suite's own daemon on the same root; port 0 picks any free port, so the two
    // cannot clash over an address and exit for that reason.
    cimom_test::Process p({CIMOMD_PROGRAM, "--root", root_->path().string(), "--port", "0",
                           "--authorization", (dir / c.file).string()});
    // A cimomd that took the policy would go on serving until a signal, so the wait is bounded and
    // a timeout fails here as well.
    EXPECT_EQ(p.wait(std::chrono::seconds(30)), 1) << c.file << "\n" << p.output();
    EXPECT_NE(p.output().find(c.said), std::string::npos) << c.file << "\n" << p.output();
    // The refusal has to come before listening: at no moment may requests be served under a bad
    // policy.
    EXPECT_EQ(p.output().find("serving CIM-XML"), std::string::npos) << p.output();
  }
}

// The providers reach the BMC through its local session: after the
// administrator's password is changed through CIM and the operator deleted
// and made again, every class answers every login.
class ProvidersE2E : public cimom_test::WbemSuite<ProvidersE2E> {};

// Needs a suite of its own, because it changes the administrator's password and deletes the
// operator, on which every login of AuthorizationE2E depends.
TEST_F(ProvidersE2E, EveryClassAnswersEveryLoginWhateverBecameOfTheAccounts) {
  // Takes user and password apart instead of a Login, since the administrator's password changes
  // in the course of the test.
  auto at = [](const std::string& user, const std::string& password, const std::string& object,
               const std::string& name_space) {
    return "http://" + user + ":" + password + "@127.0.0.1:" + std::to_string(daemon_->port()) +
           "/" + name_space + ":" + object;
  };
  const std::string admin_password = "New-admin-pass-1";
  // The last use of the fixture's password: this request replaces it, and the administrator's
  // later ones go through as_admin with the new one.
  expect({"mi", at("admin", "fixture-admin", scoped("CIM_Account", "IPMI User-2"), "root/cimv2"),
          "UserPassword=\"" + admin_password + "\""},
         0, {});
  auto as_admin = [&](const std::string& object) {
    return at("admin", admin_password, object, "root/cimv2");
  };
  expect({"di", as_admin(scoped("CIM_Account", "IPMI User-3"))}, 0, {});
  // Deleting the operator has freed slot 3, and the new account must be given that slot: the role
  // below is assigned to IPMI User-3 by name.
  expect({"cm", as_admin(kAccounts), create_account("operator", "Operator-pass-2")}, 0,
         {"CIM_Account.Name=\"IPMI User-3\""});
  // A new account starts with the User privilege, so the operator has to be given its role again
  // to be an operator.
  expect({"cm", as_admin(kIpmiRoles), assign_role("IPMI User-3", "IPMI Operator")}, 0,
         {"AssignRoles: 0"});
  // With slot 3 taken again, the next free one is 4, so the root ends with one login of each
  // privilege.
  expect({"cm", as_admin(kAccounts), create_account("reader", "Reader-pass-1")}, 0,
         {"CIM_Account.Name=\"IPMI User-4\""});

  struct Who {
    const char* user;
    std::string password;
  } logins[] = {
      {"admin", admin_password}, {"operator", "Operator-pass-2"}, {"reader", "Reader-pass-1"}};
  // The same listings must come back for each privilege, which would not happen if the providers
  // reached the BMC with the caller's rights or with a password from before the changes.
  for (const Who& w : logins) {
    // Classes whose every instance comes over an IPMI session: the users,
    // the sensors' readings, the indication filters' PEF entries.
    expect({"ei", "-nl", at(w.user, w.password, "CIM_ManagedElement", "root/cimv2")}, 0,
           {"CIM_Account", "-UserID=\"operator\"", "CIM_Identity", "CIM_NumericSensor",
            "-CurrentReading=", "CIM_AccountManagementCapabilities"},
           {"Failed to Enumerate"});
    // The second namespace holds the indication classes, which the listing of root/cimv2 above
    // does not ask for.
    expect({"ei", "-nl", at(w.user, w.password, "CIM_ManagedElement", "root/interop")}, 0,
           {"CIM_IndicationFilter", "CIM_ListenerDestinationSNMP"}, {"Failed to Enumerate"});
  }
}

}  // namespace
