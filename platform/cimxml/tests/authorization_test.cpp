// The authorization policy: the file refused whole with the line named,
// the shipped policy's decisions for each privilege, and the front judging
// a request as its operations decode it, before any provider is asked to
// change anything.

#include "cimxml/authorization.h"

#include <gtest/gtest.h>

#include <memory>

#include "support.h"

namespace {

using cimxml::Caller;
using cimxml::Operation;
using cimxml::Policy;
using cimxml_test::iparam;
using cimxml_test::xpath1;

TEST(AuthorizationPolicy, ABadFileIsRefusedWholeWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "policy: holds no rule"},
      {"# only a comment\n\n   \n", "policy: holds no rule"},
      {"user GetInstance\n",
       "policy:1: expected PRIVILEGE OPERATION CLASS [CONDITION...], found 2"},
      {"user GetInstance *\nroot GetInstance *\n", "policy:2: unknown privilege 'root'"},
      {"user GetInstances *\n", "policy:1: unknown operation 'GetInstances'"},
      {"user Show-Roles() *\n", "policy:1: unknown operation 'Show-Roles()'"},
      {"user GetInstance CIM-Account\n", "policy:1: 'CIM-Account' is not a class name"},
      {"user DeleteInstance CIM_Account own:Name changes:UserPassword\n",
       "policy:1: the condition 'changes:UserPassword' applies to ModifyInstance only"},
      {"user ModifyInstance CIM_Account own-password\n",
       "policy:1: unknown condition 'own-password'"},
      {"user ModifyInstance CIM_Account changes:UserPassword,\n",
       "policy:1: unknown condition 'changes:UserPassword,' (changes:NAME[,NAME...])"},
      {"user ModifyInstance CIM_Account own:\n", "policy:1: unknown condition 'own:' (own:NAME)"},
      {"user GetInstance * key:Name\n", "policy:1: unknown condition 'key:Name' (key:NAME=VALUE)"},
      {"user GetInstance * key:=x\n", "policy:1: unknown condition 'key:=x'"},
      {"user GetInstance * key:Name=\"open\n", "policy:1: a double quote is not closed"},
      {"user *() * key:Name=x GetRequest=true extra\n", "policy:1: unknown condition 'extra'"},
      {"user GetInstance * GetRequest=true\n",
       "policy:1: the condition 'GetRequest=true' applies to method calls only"},
      {"user ManageTime() * GetRequest\n", "policy:1: unknown condition 'GetRequest'"},
      {"user ManageTime() * GetRequest=\n", "policy:1: unknown condition 'GetRequest='"},
      {"user ManageTime() * =true\n", "policy:1: unknown condition '=true'"},
  };
  for (const Case& c : cases) {
    Policy policy;
    // One good rule goes in first, so that a count of 1 after the refused load shows that the old
    // rule was neither dropped nor joined by rules from the bad text. A fresh Policy for each case
    // keeps the cases independent.
    ASSERT_TRUE(policy.load("administrator * *\n", "before").ok());
    om::Status st = policy.load(c.text, "policy");
    EXPECT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.message.find(c.error), std::string::npos) << c.text << "\n" << st.message;
    EXPECT_EQ(policy.rules(), 1u) << "a refused file leaves the policy as it was: " << c.text;
  }
  Policy missing;
  om::Status st = missing.load_file("/nonexistent/authorization");
  EXPECT_NE(st.message.find("cannot read authorization policy /nonexistent/authorization"),
            std::string::npos)
      << st.message;
  // A policy that never loaded anything holds no rule, and the failed read adds none.
  EXPECT_EQ(missing.rules(), 0u);
}

// An operation on `cls` (then `ancestors`), with method-call arguments.
Operation asked(const char* name, std::vector<std::string> classes, bool method_call = false,
                std::vector<Operation::Argument> arguments = {}) {
  // The keys and changed_properties callbacks stay unset here; on() and modify_account() fill them
  // in. An operation without keys stands for one that addresses no instance, which the tests use
  // as a case of its own.
  Operation o;
  o.name = name;
  o.method_call = method_call;
  o.classes = std::move(classes);
  o.arguments = std::move(arguments);
  return o;
}

// The operation on an instance with those keys.
Operation on(Operation o, std::vector<Operation::Argument> keys) {
  // The lambda holds its own copy of the keys, as the callers pass temporaries. `o` is a copy too,
  // so one base operation can be given different keys again and again and still serve without any.
  o.keys = [keys] { return keys; };
  return o;
}

// A ModifyInstance of the account `target` that changes `changed`; the
// changes are looked at only when a rule needs them (`*looked` counts).
Operation modify_account(const std::string& target, std::vector<std::string> changed,
                         int* looked = nullptr) {
  Operation o = on(asked("ModifyInstance", {"CIM_Account"}),
                   {{"CreationClassName", "CIM_Account"}, {"Name", target}});
  // The list is captured by value but the counter by pointer, so the int behind `looked` must
  // outlive the operation. The counter rises once for each time the policy asks for the changes.
  o.changed_properties = [changed, looked] {
    if (looked) ++*looked;
    return changed;
  };
  return o;
}

TEST(AuthorizationPolicy, TheShippedPolicyGivesEachPrivilegeItsShare) {
  Policy policy;
  om::Status loaded = policy.load_file(CIMOM_POLICY);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  // The second argument has no part in the decision: it shows that a call may carry more than the
  // argument a condition names.
  const Operation get_time =
      asked("ManageTime", {"CIM_TimeService"}, true, {{"GetRequest", "TRUE"}, {"Other", "x"}});
  const Operation set_time =
      asked("ManageTime", {"CIM_TimeService"}, true, {{"GetRequest", "FALSE"}});
  // An absent argument must be judged like a false one, or a caller could set the time by leaving
  // GetRequest out.
  const Operation no_request = asked("ManageTime", {"CIM_TimeService"}, true);
  const Operation power_call =
      asked("RequestPowerStateChange", {"CIM_PowerManagementService"}, true);
  const Operation power = on(power_call, {{"SystemCreationClassName", "CIM_HostComputerSystem"},
                                          {"Name", "Host Power Management Service"}});
  // The provider reboots the BMC for this Name, whatever the other keys.
  const Operation bmc_power = on(power_call, {{"SystemCreationClassName", "CIM_HostComputerSystem"},
                                              {"Name", "SP Power Management Service"}});
  // The same call without keys: a condition on a key has nothing to match, so an operator who may
  // switch the host's power is refused here.
  const Operation power_by_class = power_call;
  const Operation host_state = asked("RequestStateChange", {"CIM_HostComputerSystem"}, true);
  const Operation bmc_state = asked("RequestStateChange", {"CIM_SPComputerSystem"}, true);
  const Operation port_state = asked("requeststatechange", {"cim_ethernetport"}, true);
  const Operation sel_clear = asked("ClearLog", {"CIM_RecordLog"}, true);
  const Operation boot_call = asked("ChangeBootOrder", {"CIM_BootConfigSetting"}, true);
  const Operation boot = on(boot_call, {{"InstanceID", "HostBootConfigSetting"}});
  const Operation bmc_boot = on(boot_call, {{"InstanceID", "SPBootConfigSetting"}});
  const Operation ssh = asked("RequestStateChange", {"CIM_ProtocolService"}, true);
  const Operation kvm = asked("RequestStateChange", {"CIM_KVMRedirectionSAP"}, true);
  const Operation firmware = asked("InstallFromURI", {"CIM_SoftwareInstallationService"}, true);
  const Operation unknown = asked("Frobnicate", {"CIM_Account"}, true);
  const Operation show_roles = asked("showroles", {"CIM_RoleBasedAuthorizationService"}, true);
  const Operation assign = asked("AssignRoles", {"CIM_RoleBasedAuthorizationService"}, true);
  const Operation create_account = asked("CreateAccount", {"CIM_AccountManagementService"}, true);
  const Operation get = asked("GetInstance", {"CIM_Account"});
  const Operation classes = asked("EnumerateClassNames", {});
  const Operation dns = asked("ModifyInstance", {"CIM_DNSSettingData"});
  const Operation filter = asked("CreateInstance", {"CIM_IndicationFilter"});
  const Operation drop_job = asked("DeleteInstance", {"CIM_ConcreteJob"});
  const Operation own_password = modify_account("IPMI User-4", {"UserPassword"});
  const Operation own_password_any_case = modify_account("IPMI User-4", {"userpassword"});
  // UserPassword alone would be allowed on the caller's own account; UserID beside it makes the
  // whole change the administrator's.
  const Operation own_rename = modify_account("IPMI User-4", {"UserPassword", "UserID"});
  const Operation other_password = modify_account("IPMI User-2", {"UserPassword"});

  // These names hide those of cimxml inside the test, so the table writes cimxml::kUser for the
  // privilege of the caller and plain kUser for the one the refusal names. The values from kUser
  // to kAdministrator are indexes into needed[] and have nothing to do with the numbers in cimxml.
  enum { kAllowed, kUser, kOperator, kAdministrator, kNobody };
  struct Case {
    int privilege;
    // A reference to one of the locals above, so those must stay named variables; a temporary put
    // in the table is better given a name first.
    const Operation& operation;
    // The refusal names the lowest privilege that would allow this very operation, not just this
    // method: for a user, `power` names Operator, while `bmc_power`, the same method on another
    // instance, names Administrator.
    int needs;  // kAllowed, or the privilege the refusal names
  } cases[] = {
      {cimxml::kUser, get, kAllowed},
      {cimxml::kUser, classes, kAllowed},
      {cimxml::kUser, show_roles, kAllowed},
      {cimxml::kUser, get_time, kAllowed},
      {cimxml::kUser, set_time, kAdministrator},
      {cimxml::kUser, no_request, kAdministrator},
      {cimxml::kUser, own_password, kAllowed},
      {cimxml::kUser, own_password_any_case, kAllowed},
      {cimxml::kCallback, own_password, kAllowed},
      {cimxml::kCallback, get, kUser},
      {cimxml::kUser, own_rename, kAdministrator},
      {cimxml::kUser, other_password, kAdministrator},
      {cimxml::kOperator, other_password, kAdministrator},
      {cimxml::kUser, power, kOperator},
      {cimxml::kUser, unknown, kAdministrator},
      {cimxml::kOperator, power, kAllowed},
      {cimxml::kOperator, host_state, kAllowed},
      {cimxml::kOperator, sel_clear, kAllowed},
      {cimxml::kOperator, boot, kAllowed},
      {cimxml::kOperator, bmc_power, kAdministrator},
      {cimxml::kOperator, power_by_class, kAdministrator},
      {cimxml::kOperator, bmc_boot, kAdministrator},
      {cimxml::kUser, bmc_boot, kAdministrator},
      {cimxml::kAdministrator, bmc_power, kAllowed},
      {cimxml::kAdministrator, bmc_boot, kAllowed},
      {cimxml::kOperator, ssh, kAllowed},
      {cimxml::kOperator, kvm, kAllowed},
      {cimxml::kOperator, bmc_state, kAdministrator},
      {cimxml::kOperator, port_state, kAdministrator},
      {cimxml::kOperator, firmware, kAdministrator},
      {cimxml::kOperator, assign, kAdministrator},
      {cimxml::kOperator, create_account, kAdministrator},
      {cimxml::kOperator, dns, kAdministrator},
      {cimxml::kOperator, filter, kAdministrator},
      {cimxml::kOperator, drop_job, kAdministrator},
      {cimxml::kOperator, set_time, kAdministrator},
      {cimxml::kAdministrator, unknown, kAllowed},
      {cimxml::kAdministrator, set_time, kAllowed},
      {cimxml::kOemProprietary, firmware, kAllowed},
      {cimxml::kNoPrivilege, get, kUser},
  };
  // In the order of the enum above; the empty first entry stands for kAllowed and is not read, as
  // those cases leave the loop earlier.
  const char* needed[] = {"", "User", "Operator", "Administrator"};
  for (const Case& c : cases) {
    // Each caller has the account "IPMI User-4", whatever the privilege, so the own_ operations
    // address the caller's own account and other_password, on "IPMI User-2", does not.
    const Caller caller{"someone", c.privilege, "IPMI User-4"};
    const std::string what = c.operation.describe() + " as " + cimxml::privilege_name(c.privilege);
    std::optional<std::string> refusal = policy.refusal(caller, c.operation);
    if (c.needs == kAllowed) {
      EXPECT_FALSE(refusal) << what << ": " << refusal.value_or("");
      continue;
    }
    // Has to be the ASSERT form, since the next check dereferences the optional.
    ASSERT_TRUE(refusal) << what;
    // The message is compared whole. For a user and other_password it reads "access denied:
    // ModifyInstance of CIM_Account needs the IPMI privilege Administrator; this login has User".
    EXPECT_EQ(*refusal, "access denied: " + c.operation.describe() + " needs the IPMI privilege " +
                            needed[c.needs] + "; this login has " +
                            cimxml::privilege_name(c.privilege))
        << what;
  }
  // The own-account rule knows the caller by its account: none, none's;
  // and it looks at the changes of its own account only.
  int looked = 0;
  // Caller's account and target name are both empty here, so a plain comparison would call them
  // equal; a login without an account must still own nothing.
  EXPECT_TRUE(
      policy.refusal(Caller{"someone", cimxml::kUser, ""}, modify_account("", {}, &looked)));
  EXPECT_TRUE(policy.refusal(Caller{"someone", cimxml::kUser, "IPMI User-4"},
                             modify_account("IPMI User-2", {"UserPassword"}, &looked)));
  // Both refusals above were settled on the account name alone. Finding out what changes can cost
  // a read of the instance, as the front's tests further down show, so it has to wait until the
  // name matches.
  EXPECT_EQ(looked, 0);
  // With the account matching, the changes are asked for once. An empty list holds nothing beyond
  // the password, so a change of nothing is allowed.
  EXPECT_FALSE(policy.refusal(Caller{"someone", cimxml::kUser, "IPMI User-4"},
                              modify_account("IPMI User-4", {}, &looked)));
  EXPECT_EQ(looked, 1);
  EXPECT_FALSE(policy.refusal(Caller{"root", cimxml::kAdministrator, "IPMI User-4"},
                              modify_account("IPMI User-4", {"UserID"}, &looked)));
  EXPECT_EQ(looked, 1) << "an administrator's change needs no look";
}

// Two rules and no catch-all for the administrator, so that an operation can be left with no rule
// at all. The message then says that no privilege allows it instead of naming one that would.
TEST(AuthorizationPolicy, RulesMatchAncestorsAndNothingMatchesNobody) {
  Policy policy;
  ASSERT_TRUE(policy
                  .load("operator RequestStateChange() CIM_ComputerSystem\n"
                        "user     *()                  *   Verbose=yes\n",
                        "p")
                  .ok());
  const Caller oper{"o", cimxml::kOperator, ""};
  // The operation lists its own class first and the ancestor after it; the rule names only the
  // ancestor. The next check drops the ancestor from the list and the same rule no longer applies.
  EXPECT_FALSE(policy.refusal(
      oper, asked("RequestStateChange", {"CIM_HostComputerSystem", "CIM_ComputerSystem"}, true)))
      << "a rule on an ancestor covers the class";
  EXPECT_EQ(policy.refusal(oper, asked("RequestStateChange", {"CIM_HostComputerSystem"}, true)),
            "access denied: no IPMI privilege allows method RequestStateChange of "
            "CIM_HostComputerSystem")
      << "the class's own registration does not reach the ancestor's rule, and the argument "
         "rule's condition does not hold";
  // The operation has no class at all, and the class "*" covers it. The caller is an operator
  // under a rule for users: a rule's privilege is the least one needed.
  EXPECT_FALSE(policy.refusal(oper, asked("Any", {}, true, {{"Verbose", "yes"}})));
  EXPECT_TRUE(policy.refusal(oper, asked("Any", {}, true, {{"Verbose", "YES"}})))
      << "values other than booleans compare exactly";
  // "*()" stands for any method call but for no other operation, so GetInstance finds no rule,
  // even for the highest of the privileges used in these tests.
  EXPECT_EQ(policy.refusal(Caller{"a", cimxml::kOemProprietary, ""}, asked("GetInstance", {"X"})),
            "access denied: no IPMI privilege allows GetInstance of X");
}

// The first rule needs two keys at once and quotes a value that holds a blank. The second opens
// its quotes in the middle of a word: Host" "Service is the single value "Host Service", and
// Mode=safe after it is a condition of its own, on an argument.
TEST(AuthorizationPolicy, KeyConditionsCoverTheInstancesTheyName) {
  Policy policy;
  ASSERT_TRUE(policy
                  .load("operator  Reset()  CIM_Service  key:Name=\"Host Service\" "
                        "key:systemcreationclassname=CIM_HostComputerSystem\n"
                        "user      Reset()  CIM_Service  key:Name=Host\" \"Service Mode=safe\n",
                        "p")
                  .ok());
  const Operation reset = asked("Reset", {"CIM_Service"}, true);
  // The class key comes first, so that the cases below can take host[0] and vary or drop the other
  // key.
  const std::vector<Operation::Argument> host = {
      {"SystemCreationClassName", "CIM_HostComputerSystem"}, {"Name", "Host Service"}};
  struct Case {
    const char* what;
    Operation operation;
    int privilege;
    bool allowed;
  } cases[] = {
      {"both keys hold", on(reset, host), cimxml::kOperator, true},
      {"key names in any case", on(reset, {{"NAME", "Host Service"}, host[0]}), cimxml::kOperator,
       true},
      {"below the rule's privilege", on(reset, host), cimxml::kUser, false},
      {"the value in another case", on(reset, {host[0], {"Name", "host service"}}),
       cimxml::kOperator, false},
      {"another instance", on(reset, {host[0], {"Name", "SP Service"}}), cimxml::kOperator, false},
      {"one key missing", on(reset, {{"Name", "Host Service"}}), cimxml::kOperator, false},
      {"no instance addressed", reset, cimxml::kOperator, false},
      {"a quoted part within a word, with the argument rule",
       on(asked("Reset", {"CIM_Service"}, true, {{"Mode", "safe"}}), host), cimxml::kUser, true},
  };
  // No refusal means allowed, hence the negation. The user without Mode=safe is refused although
  // the keys hold, since the first rule is above that privilege and the second lacks its argument.
  for (const Case& c : cases)
    EXPECT_EQ(!policy.refusal(Caller{"x", c.privilege, ""}, c.operation), c.allowed) << c.what;

  // A key condition on a property that is not a key never matches: said.
  om::Registry registry;
  ASSERT_TRUE(registry
                  .add("CIM_Service - root/cimv2 - - - keys=SystemCreationClassName,"
                       "CreationClassName,SystemName,Name\n",
                       "reg")
                  .ok());
  // The policy spells one key "systemcreationclassname" and the registry spells it in mixed case;
  // that must not be reported as a missing key.
  EXPECT_EQ(policy.problems(registry, nullptr), std::vector<std::string>{}) << "names in any case";
  // The load itself succeeds, as it has no registry to compare with; only problems() can tell that
  // these names are not keys. It covers own: as well as key:, and gives each its own line.
  ASSERT_TRUE(policy.load("operator Reset() CIM_Service key:ElementName=x own:Owner\n", "q").ok());
  EXPECT_EQ(policy.problems(registry, nullptr),
            (std::vector<std::string>{"q:1: ElementName is not a key of class CIM_Service",
                                      "q:1: Owner is not a key of class CIM_Service"}));
}

// The front with the policy below over the test provider: a caller of
// privilege User whose own account is the widget w1.
class AuthorizedFront : public cimxml_test::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // A failed ASSERT in the base SetUp() returns from that function only. Without this check the
    // code below would go on with a manager_ that may not have been made.
    if (HasFatalFailure()) return;
    // The rule on CimTest_Base is what allows Exchange on w1 when Flag is true, reached through
    // the widget's ancestor; the one for w2 needs no argument. "key:name" in lower case must match
    // the key Name. The last rule lets the administrator through, so the tests can compare a
    // refusal with what the provider would have done.
    ASSERT_TRUE(
        policy_
            .load("user      GetInstance       *\n"
                  "user      Exchange()        CimTest_Base    Flag=true\n"
                  "callback  ModifyInstance    CimTest_Widget  own:Name changes:UserPassword\n"
                  "user      Exchange()        CimTest_Widget  key:Name=w2\n"
                  "user      DeleteInstance    CimTest_Widget  key:name=w9\n"
                  "administrator  *  *\n",
                  "test policy")
            .ok());
    authorized_ = std::make_unique<cimxml::Front>(*manager_, &declarations_, &policy_);
  }

  cimxml::Answer as(const Caller& caller, const std::string& method, const std::string& params) {
    // Headers and body are built from the same method name, so that the front finds no mismatch
    // between them and the answer depends on the policy alone.
    return authorized_->handle(intrinsic_headers(method), cimxml_test::imethod(method, params),
                               caller);
  }
  cimxml::Answer invoke_as(const Caller& caller, const std::string& params,
                           const std::string& method = "Exchange", const std::string& on = "w1") {
    cimxml::OperationHeaders h;
    h.operation = "MethodCall";
    h.method = method;
    // The instance is named twice, in this header and in the body, both times from `on`. For w1
    // the header reads root/cimv2:CimTest_Widget.Name="w1".
    h.object = "root/cimv2:CimTest_Widget.Name=\"" + on + "\"";
    return authorized_->handle(
        h,
        cimxml_test::method_call(method, cimxml_test::instance_name("CimTest_Widget", "Name", on),
                                 params),
        caller);
  }
  // A ModifyInstance of `name` whose instance carries `properties`
  // (PROPERTY elements), with `more` parameters.
  static std::string modification(const std::string& name, const std::string& properties,
                                  const std::string& more = "") {
    // The name goes into the instance path only. The INSTANCE element holds just what `properties`
    // gives, so a test decides whether the key is repeated there.
    return iparam("ModifiedInstance",
                  "<VALUE.NAMEDINSTANCE>" +
                      cimxml_test::instance_name("CimTest_Widget", "Name", name) +
                      "<INSTANCE CLASSNAME=\"CimTest_Widget\">" + properties +
                      "</INSTANCE></VALUE.NAMEDINSTANCE>") +
           more;
  }
  std::string value_of(const std::string& name) {
    // Reads as the administrator through the same front, so the value can be checked after a
    // refused request without the policy standing in the way of the check.
    return xpath1(
        as(admin_, "GetInstance",
           iparam("InstanceName", cimxml_test::instance_name("CimTest_Widget", "Name", name)))
            .body,
        "//PROPERTY[@NAME='Value']/VALUE");
  }
  static std::string code(const cimxml::Answer& a) { return xpath1(a.body, "//ERROR/@CODE"); }

  Policy policy_;
  // Declared after policy_, whose address it is given, so that it is destroyed first.
  std::unique_ptr<cimxml::Front> authorized_;
  // The account w1 is what own:Name is compared with: this caller owns the widget w1 and no other.
  const Caller user_{"reader", cimxml::kUser, "w1"};
  const Caller admin_{"root", cimxml::kAdministrator, ""};
};

constexpr const char* kName = R"(<PROPERTY NAME="Name" TYPE="string"><VALUE>w1</VALUE></PROPERTY>)";
constexpr const char* kValue =
    R"(<PROPERTY NAME="Value" TYPE="uint32"><VALUE>9</VALUE></PROPERTY>)";
// The value w1 starts with, so sending it is no change; kValue with its 9 is one.
constexpr const char* kValueAsItIs =
    R"(<PROPERTY NAME="Value" TYPE="uint32"><VALUE>1</VALUE></PROPERTY>)";
// The same digit as above but typed as a string. The test expects this to count as a change, so
// the comparison goes by type as well as by text.
constexpr const char* kValueAsText =
    R"(<PROPERTY NAME="Value" TYPE="string"><VALUE>1</VALUE></PROPERTY>)";
constexpr const char* kPassword =
    R"(<PROPERTY NAME="UserPassword" TYPE="string"><VALUE>pw</VALUE></PROPERTY>)";
const std::string kPasswordOnly =
    iparam("PropertyList", "<VALUE.ARRAY><VALUE>UserPassword</VALUE></VALUE.ARRAY>");

TEST_F(AuthorizedFront, ARefusalAnswersAccessDeniedAndChangesNothing) {
  struct Case {
    const char* what;
    std::string method, params;
    std::string refusal;  // empty: allowed
  } cases[] = {
      {"a change of its own instance beyond the password", "ModifyInstance",
       modification("w1", std::string(kName) + kValue),
       "ModifyInstance of CimTest_Widget needs the IPMI privilege Administrator"},
      {"the password of another's instance", "ModifyInstance",
       modification("w2", kValue, kPasswordOnly), "needs the IPMI privilege Administrator"},
      {"a delete", "DeleteInstance",
       iparam("InstanceName", cimxml_test::instance_name("CimTest_Widget", "Name", "w1")),
       "DeleteInstance of CimTest_Widget needs the IPMI privilege Administrator; this login has "
       "User"},
      {"a create", "CreateInstance",
       iparam("NewInstance",
              "<INSTANCE CLASSNAME=\"CimTest_Widget\">" + std::string(kName) + "</INSTANCE>"),
       "CreateInstance of CimTest_Widget needs"},
      // Its property list names the password alone, so the provider
      // changes nothing else even though the instance carries Value.
      {"its own password by property list", "ModifyInstance",
       modification("w1", kValue, kPasswordOnly), ""},
      {"its own password, keys beside it", "ModifyInstance",
       modification("w1", std::string(kName) + kPassword), ""},
      // Without a property list (as wbemcli sends a change, the instance
      // it read with one property set) the rest must be what it is.
      {"its own password, the rest as it is", "ModifyInstance",
       modification("w1", std::string(kName) + kValueAsItIs + kPassword), ""},
      {"its own password, the rest as it is but typed otherwise", "ModifyInstance",
       modification("w1", std::string(kName) + kValueAsText + kPassword),
       "ModifyInstance of CimTest_Widget needs the IPMI privilege Administrator"},
  };
  // The cases share one provider, and none may move a Value, not even the allowed ones, so each
  // starts from w1 = 1 and w2 = 2 and a slip shows in the case that caused it.
  for (const Case& c : cases) {
    cimxml::Answer a = as(user_, c.method, c.params);
    if (c.refusal.empty()) {
      EXPECT_EQ(code(a), "<none>") << c.what << "\n" << a.body;
      EXPECT_EQ(a.refusal, "") << c.what;
    } else {
      // Code 2 is CIM's access denied. The reason must reach the client in the error's description
      // and also stand in Answer::refusal.
      EXPECT_EQ(code(a), "2") << c.what << "\n" << a.body;
      EXPECT_NE(xpath1(a.body, "//ERROR/@DESCRIPTION").find(c.refusal), std::string::npos)
          << c.what << "\n"
          << a.body;
      EXPECT_NE(a.refusal.find(c.refusal), std::string::npos) << c.what;
    }
    EXPECT_EQ(value_of("w1"), "1") << c.what;
    EXPECT_EQ(value_of("w2"), "2") << c.what;
  }
  // Code 6, not found, can only come from behind the policy, as w3 does not exist; a refusal would
  // have been code 2.
  EXPECT_EQ(
      code(as(user_, "GetInstance",
              iparam("InstanceName", cimxml_test::instance_name("CimTest_Widget", "Name", "w3")))),
      "6")
      << "a read reaches the provider";

  // The administrator's change goes through.
  EXPECT_EQ(code(as(admin_, "ModifyInstance", modification("w1", kValue))), "<none>");
  EXPECT_EQ(value_of("w1"), "9");
}

TEST_F(AuthorizedFront, MethodArgumentsAreJudgedAsTheProviderReadsThem) {
  // The parameter carries no type attribute, so its type has to come from the class declaration
  // before the policy can compare it.
  auto flag = [](const std::string& value) {
    return "<PARAMVALUE NAME=\"Flag\"><VALUE>" + value + "</VALUE></PARAMVALUE>";
  };
  struct Case {
    std::string params;
    std::string method;
    const char* code;
  } cases[] = {
      // Untyped, the declaration makes Flag a boolean: TRUE in any case.
      {flag("TRUE"), "Exchange", "<none>"},
      {flag("true") + "<PARAMVALUE NAME=\"Count\"><VALUE>1</VALUE></PARAMVALUE>", "exchange",
       "<none>"},
      {flag("false"), "Exchange", "2"},
      {"", "Exchange", "2"},
      {"<PARAMVALUE NAME=\"Flag\"/>", "Exchange", "2"},
      {flag("true"), "Frobnicate", "2"},
  };
  // A missing Flag and one without a value are both refused, as neither is true. The method name
  // "exchange" matches the rule's Exchange() in any case, and an extra Count does no harm.
  // Frobnicate has no rule for users, so a true Flag does not help it.
  for (const Case& c : cases) {
    cimxml::Answer a = invoke_as(user_, c.params, c.method);
    EXPECT_EQ(code(a), c.code) << c.method << " " << c.params << "\n" << a.body;
  }
  // Code 17 is method not found. The user got code 2 for the same method and so learns nothing of
  // whether it exists.
  EXPECT_EQ(code(invoke_as(admin_, "", "Frobnicate")), "17")
      << "allowed, the administrator hears what the provider says";
  // The argument condition holds, but the rule starts at User and this login is below it.
  EXPECT_EQ(code(invoke_as(Caller{"nobody", cimxml::kNoPrivilege, ""}, flag("true"))), "2");
}

TEST_F(AuthorizedFront, KeyConditionsAreJudgedOnTheInstanceTheRequestNames) {
  // Only access denied is ruled out: the call has no arguments, and what the provider makes of
  // that is not the point here. The same call on w1 is refused because neither the key nor the
  // Flag condition holds.
  EXPECT_NE(code(invoke_as(user_, "", "Exchange", "w2")), "2") << "the instance the rule names";
  EXPECT_EQ(code(invoke_as(user_, "", "Exchange", "w1")), "2") << "another instance";
  auto remove = [&](const std::string& name) {
    return code(
        as(user_, "DeleteInstance",
           iparam("InstanceName", cimxml_test::instance_name("CimTest_Widget", "Name", name))));
  };
  // Not found instead of access denied proves that the request got past the policy.
  EXPECT_EQ(remove("w9"), "6") << "allowed, the provider has no such widget";
  // The rule that names w2 is for Exchange() alone and gives no right to delete it; the read after
  // this shows that the widget is still there.
  EXPECT_EQ(remove("w2"), "2");
  EXPECT_EQ(value_of("w2"), "2");
}

}  // namespace
