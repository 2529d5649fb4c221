// Roles, privileges, role-based management capabilities, collections and
// the role-based authorization service through the object manager: the
// default server's definitions, what the store rows publish, and the
// methods AssignRoles, ShowRoles and ShowAccess on both services.

#include "AccountsRoot.h"
#include "smashstore.h"

// The last test calls this entry point directly with arguments that do not go through invoke. The
// declaration has to keep C linkage and this exact parameter list, because it is written out here
// and must agree with the definition at link time.
extern "C" CMPIStatus PH_IM_RoleBasedAuthorizationService(const CMPIBroker *broker,
                                                          CMPIMethodMI *mi,
                                                          const CMPIContext *context,
                                                          const CMPIObjectPath *path,
                                                          const char *method, const CMPIArgs *in,
                                                          const CMPIResult *result, CMPIArgs *out);

namespace {

using accounts_test::AccountsRoot;
using nlohmann::json;

// Fixture for both authorization services. Its helpers build paths and argument lists for invoke
// and read results back, either from the output arguments or straight from the store.
class Roles : public AccountsRoot {
 protected:
  CMPIObjectPath *clp() {
    return service("CIM_RoleBasedAuthorizationService", "CLP Role Based Authorization Service");
  }
  CMPIObjectPath *ipmi() {
    return service("CIM_RoleBasedAuthorizationService", "IPMI Role Based Authorization Service");
  }
  CMPIObjectPath *identity(const char *id) { return keyed("CIM_Identity", "InstanceID", id); }

  // Packs one Identity reference and a Roles array. Roles is an array even for a single role, and
  // the argument is added for an empty vector too, which is how the "no role" case is made.
  CMPIArgs *assign(const char *id, const std::vector<CMPIObjectPath *> &roles) {
    CMPIArgs *in = args();
    CMPIObjectPath *who = identity(id);
    // A reference argument is passed as the address of the pointer, since CMAddArg reads a
    // CMPIValue through it; passing the pointer itself would make it read the object's own bytes.
    CMAddArg(in, "Identity", &who, CMPI_ref);
    CMPIArray *list = refs(roles);
    CMAddArg(in, "Roles", &list, CMPI_refA);
    return in;
  }
  // Adds a Target argument of the given path.
  static CMPIArgs *with_target(CMPIArgs *in, CMPIObjectPath *target) {
    // Changes the list it is given and returns the same pointer, so that calls can be nested
    // inside a case table. Callers build the list with subject(id, false) first, so Target is
    // added once.
    CMAddArg(in, "Target", &target, CMPI_ref);
    return in;
  }
  // A null id leaves Subject out altogether, while an empty id adds a Subject whose key value is
  // empty; ShowAccess answers the two with different messages. Inside this body with_target is the
  // flag and hides the function of that name.
  CMPIArgs *subject(const char *id, bool with_target = true) {
    CMPIArgs *in = args();
    if (id) {
      CMPIObjectPath *who = identity(id);
      CMAddArg(in, "Subject", &who, CMPI_ref);
    }
    if (with_target) {
      CMPIObjectPath *target = system();
      CMAddArg(in, "Target", &target, CMPI_ref);
    }
    return in;
  }
  // The Name (or InstanceID) of each instance of an output array.
  static std::vector<std::string> output(const Call &c, const char *name, const char *key) {
    std::vector<std::string> v;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData d = CMGetArg(c.out, name, &rc);
    // The type is checked before value.array is read, because the value is a union. A missing
    // argument, one of another type and an empty array all come back as an empty vector.
    if (rc.rc != CMPI_RC_OK || d.type != CMPI_instanceA) return v;
    for (CMPICount i = 0; i < CMGetArrayCount(d.value.array, nullptr); ++i)
      v.push_back(prop(CMGetArrayElementAt(d.value.array, i, nullptr).value.inst, key));
    return v;
  }
  static std::string clp_role_of(const char *user) {
    DBHandle h = nullptr;
    assign_role r{};
    std::string out = "<none>";
    if (db_init(&h) == 0 && db_get_assign_role(h, user, &r) == 0) out = r.role_name;
    db_close(h);
    return out;
  }
};

TEST_F(Roles, DefaultServerDefinitions) {
  struct Case {
    const char *cls;
    std::size_t count;
  } cases[] = {{"CIM_Role", 8},
               {"CIM_Privilege", 8},
               {"CIM_RoleBasedManagementCapabilities", 2},
               {"CIM_ConcreteCollection", 2},
               {"CIM_RoleBasedAuthorizationService", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    om::Status st;
    // Instances and names are asked for separately and must agree on the count, so a definition
    // that shows up in one listing but not in the other is caught.
    EXPECT_EQ(enumerate(c.cls, &st).size(), c.count);
    EXPECT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(names(c.cls, &st).size(), c.count);
  }
  om::Status st;
  const CMPIInstance *admin = get(keyed("CIM_Privilege", "InstanceID", "SM CLP Admin"), &st);
  // An assertion, not an expectation: the lines below read properties through this pointer, so the
  // test has to stop here if it is null.
  ASSERT_NE(admin, nullptr) << st.message;
  EXPECT_EQ(
      texts(admin, "ActivityQualifiers"),
      (std::vector<std::string>{"show", "set", "reset", "start", "stop", "create", "delete"}));
  // Seven formats go with the seven qualifiers compared just above; here the number of entries is
  // checked, not their values.
  EXPECT_EQ(ints(admin, "QualifierFormats").size(), 7u);
  // Empty lists are left out, never published as texts.
  const CMPIInstance *user = get(keyed("CIM_Privilege", "InstanceID", "IPMI User"), &st);
  ASSERT_NE(user, nullptr) << st.message;
  EXPECT_FALSE(has(user, "ActivityQualifiers"));
  EXPECT_FALSE(has(user, "QualifierFormats"));
  // The braces make a list holding the single value 5. With parentheses the vector would be five
  // zeros.
  EXPECT_EQ(ints(user, "Activities"), std::vector<long long>{5});
  const CMPIInstance *caps = get(keyed("CIM_RoleBasedManagementCapabilities", "InstanceID",
                                       "IPMI Role Based Management Capabilities"),
                                 &st);
  ASSERT_NE(caps, nullptr) << st.message;
  EXPECT_FALSE(has(caps, "ActivityQualifiersSupported"));
  EXPECT_EQ(ints(caps, "SupportedMethods"), (std::vector<long long>{2, 4}));
  // The qualifier this-> is needed: the local variable role is already in scope in its own
  // initializer and hides the fixture's function.
  const CMPIInstance *role = get(this->role("SM CLP Operator"), &st);
  ASSERT_NE(role, nullptr) << st.message;
  EXPECT_EQ(prop(role, "CommonName"), "Operator");
  EXPECT_EQ(ints(role, "RoleCharacteristics"), std::vector<long long>{2});

  // The services set their keys in one order, in paths and instances alike,
  // another than the order a get is given them in.
  const std::vector<std::string> kOrder{"Name", "SystemName", "CreationClassName",
                                        "SystemCreationClassName"};
  auto paths = names("CIM_RoleBasedAuthorizationService", &st);
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(key_order(paths[0]), kOrder);
  auto services = enumerate("CIM_RoleBasedAuthorizationService", &st);
  ASSERT_FALSE(services.empty());
  std::vector<std::string> order;
  // Reads the first four properties by position, so the keys must not only be in this order but
  // also come ahead of the other properties of the instance.
  for (CMPICount k = 0; k < kOrder.size(); ++k) {
    CMPIString *name = nullptr;
    CMGetPropertyAt(services[0], k, &name, nullptr);
    order.emplace_back(CMGetCharPtr(name));
  }
  EXPECT_EQ(order, kOrder);
}

TEST_F(Roles, StoreRowsAsPublished) {
  // Seventy characters, seven more than the 63 a record keeps, so the cut shows in the results
  // below.
  const std::string long_id(70, 'L');
  // These rows stand in place of the default definitions. The single privilege and the single
  // capabilities instance counted below, and the absence of an account management service, depend
  // on that. Empty strings are put in many columns to see which properties are then left out.
  seed_store({{"role",
               {{{"creation_class_name", "CIM_Role"},
                 {"name", "SM CLP One"},
                 {"role_characteristics", ""},
                 {"common_name", ""},
                 {"element_name", ""}}}},
              {"privilege",
               {{{"instance_id", long_id},
                 {"privilege_granted", 0x101},
                 {"activities", ""},
                 {"activity_qualifiers", ""},
                 {"qualifier_formats", ""},
                 {"represents_authorization_rights", 0},
                 {"element_name", "Long"}}}},
              {"RBMcapabilities",
               {{{"instance_id", "Spare Role Based Management Capabilities"},
                 {"shared_privilege_supported", 1},
                 {"activities_supported", ""},
                 {"activity_qualifiers_supported", " a, b"},
                 {"supported_methods", ""},
                 {"qualifier_formats_supported", ""},
                 {"element_name", ""}}}},
              {"concrete_collection", {{{"instance_id", long_id}, {"element_name", "C"}}}}});
  om::Status st;
  const CMPIInstance *role = get(this->role("SM CLP One"), &st);
  ASSERT_NE(role, nullptr) << st.message;
  for (const char *absent : {"CommonName", "RoleCharacteristics", "ElementName"})
    EXPECT_FALSE(has(role, absent)) << absent;
  // Identical to the role just found except for the case of the class name value, so a null result
  // can come from that key alone.
  CMPIObjectPath *lower = keyed("CIM_Role", "Name", "SM CLP One");
  CMAddKey(lower, "CreationClassName", "cim_role", CMPI_chars);
  EXPECT_EQ(get(lower, &st), nullptr) << "the class name is compared exactly";

  auto privileges = enumerate("CIM_Privilege", &st);
  ASSERT_EQ(privileges.size(), 1u);
  // 70 characters were seeded and the first 63 are published.
  EXPECT_EQ(prop(privileges[0], "InstanceID"), std::string(63, 'L'));
  // The seeded 0x101 is 257, whose low byte is 1, and that is published as true.
  EXPECT_TRUE(CMGetProperty(privileges[0], "PrivilegeGranted", nullptr).value.boolean)
      << "the low byte";
  for (const char *absent : {"Activities", "ActivityQualifiers", "QualifierFormats"})
    EXPECT_FALSE(has(privileges[0], absent)) << absent;
  EXPECT_EQ(get(keyed("CIM_Privilege", "InstanceID", long_id), &st), nullptr)
      << "the record keeps 63 characters";
  // The collection was seeded under the same 70 characters, and asking for it by all of them finds
  // nothing either.
  EXPECT_EQ(get(keyed("CIM_ConcreteCollection", "InstanceID", long_id), &st), nullptr);

  auto caps = enumerate("CIM_RoleBasedManagementCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u);
  // The stored text " a, b" is split at the comma and the blanks before the entries are dropped,
  // giving "a" and "b".
  EXPECT_EQ(texts(caps[0], "ActivityQualifiersSupported"), (std::vector<std::string>{"a", "b"}));
  for (const char *absent : {"SupportedMethods", "ActivitiesSupported", "ElementName"})
    EXPECT_FALSE(has(caps[0], absent)) << absent;
  // "Spare" is the beginning of the seeded identifier, so this fails if the lookup compares
  // prefixes instead of whole keys.
  EXPECT_EQ(get(keyed("CIM_RoleBasedManagementCapabilities", "InstanceID", "Spare"), &st), nullptr);
  EXPECT_EQ(enumerate("CIM_AccountManagementService", &st).size(), 0u) << "no service row";
  // Listing a class that has no rows is a success with an empty result, not an error.
  EXPECT_TRUE(st.ok());
}

// One valid assignment comes first, so that the refusals after it have a known role to leave in
// place.
TEST_F(Roles, AssignClpRoles) {
  Call c = invoke(clp(), "AssignRoles", assign("operator", {role("SM CLP Admin")}));
  EXPECT_TRUE(c.status.ok()) << c.status.message;
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(clp_role_of("operator"), "SM CLP Admin");

  // The argument lists differ from the accepted call in one respect apiece: the role's service,
  // its presence in the store, the number of roles, or the user.
  struct Case {
    const char *what;
    CMPIArgs *in;
  } refused[] = {
      {"an IPMI role", assign("operator", {role("IPMI Operator")})},
      {"a role the store lacks", assign("operator", {role("SM CLP Nobody")})},
      {"two roles", assign("operator", {role("SM CLP Admin"), role("SM CLP Read Only")})},
      {"no role", assign("operator", {})},
      {"an identity no user has", assign("ghost", {role("SM CLP Admin")})},
  };
  for (const Case &r : refused) {
    SCOPED_TRACE(r.what);
    // The method name is in lower case on purpose. The failure text of AssignRoles, instead of
    // "Invalid Method ", shows that names are matched without regard to case.
    Call call = invoke(clp(), "assignroles", r.in);
    EXPECT_EQ(call.status.message, "Failed in PH_RoleBasedAuthorizationService_AssignRole");
    EXPECT_EQ(call.value, 2);
    EXPECT_EQ(call.done, 0);
  }
  // Checked after the whole loop: none of the refusals changed the operator's role, and the
  // unknown user did not gain an assignment.
  EXPECT_EQ(clp_role_of("operator"), "SM CLP Admin");
  EXPECT_EQ(clp_role_of("ghost"), "<none>");
}

TEST_F(Roles, AssignIpmiRolesSetThePrivilegeAndKeepTheEnableState) {
  // User 3 is disabled beforehand because the privilege is set through a call that modifies the
  // user; if that call switched the user on as a side effect, the check of enabled(3) would show
  // it.
  state_run("UPDATE users SET enabled = 0 WHERE id = 3");
  Call c = invoke(ipmi(), "AssignRoles", assign("IPMI User-3", {role("IPMI Administrator")}));
  ASSERT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(privilege(3), IPMI_PRIV_ADMIN);
  EXPECT_EQ(enabled(3), 0) << "a disabled user stays disabled";

  // Both roles exist in the store, so the refusals below cannot be put down to a missing row:
  // "IPMI Callback" fails for want of a privilege level, and the "IPMI User" cases fail because of
  // the identity. The BMC's users are left as they were, with user 3 still an administrator.
  seed_store({{"role",
               {{{"creation_class_name", "CIM_Role"},
                 {"name", "IPMI Callback"},
                 {"role_characteristics", "2"},
                 {"common_name", ""},
                 {"element_name", ""}},
                {{"creation_class_name", "CIM_Role"},
                 {"name", "IPMI User"},
                 {"role_characteristics", "2"},
                 {"common_name", ""},
                 {"element_name", ""}}}}});
  // 259 is 256 + 3, so a user number cut to eight bits would land on user 3, who exists. The check
  // that user 3 is still an administrator catches exactly that.
  struct Case {
    const char *what;
    CMPIArgs *in;
  } refused[] = {
      {"a user name", assign("operator", {role("IPMI User")})},
      {"a free slot", assign("IPMI User-7", {role("IPMI User")})},
      {"a number beyond the user ids", assign("IPMI User-259", {role("IPMI User")})},
      {"a role without a privilege level", assign("IPMI User-3", {role("IPMI Callback")})},
  };
  for (const Case &r : refused) {
    SCOPED_TRACE(r.what);
    Call call = invoke(ipmi(), "AssignRoles", r.in);
    EXPECT_EQ(call.value, 2);
    EXPECT_EQ(privilege(3), IPMI_PRIV_ADMIN);
    // Slot 7 has no user, and a refused assignment must not leave a privilege behind in it.
    EXPECT_EQ(privilege(7), IPMI_PRIV_NO_ACCESS);
  }
  // User 3 exists and "IPMI User" is in the store, so the request would succeed without this
  // fault. That makes the BMC's completion code the one cause of the failure that follows.
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_ModUser", bmcsim::FaultMode::kCompletionCode, 0xCC, -1}));
  Call refused_by_bmc = invoke(ipmi(), "AssignRoles", assign("IPMI User-3", {role("IPMI User")}));
  EXPECT_EQ(refused_by_bmc.value, 2) << "the BMC's refusal is a failure";
  EXPECT_EQ(privilege(3), IPMI_PRIV_ADMIN);
}

TEST_F(Roles, NoRoleAssignmentTakesAwayTheLastAdministrator) {
  // The fixture's admin, user 2, its one administrator: the mail daemon's
  // login (user 10) an operator.
  const auto seed_one_administrator = [] {
    // seed() has to come first, since the update changes a row that seed() puts in place; in the
    // other order user 10 would be an administrator again.
    seed();
    state_run("UPDATE user_access SET privilege = 3 WHERE user_id = 10");
  };
  seed_one_administrator();
  // No new seeding is needed between these rounds, because a refusal leaves user 2 an
  // administrator and so the starting state is unchanged.
  for (const char *lower : {"IPMI No Access", "IPMI User", "IPMI Operator"}) {
    SCOPED_TRACE(lower);
    Call c = invoke(ipmi(), "AssignRoles", assign("IPMI User-2", {role(lower)}));
    EXPECT_EQ(c.value, 2);
    EXPECT_EQ(c.status.rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(c.status.message,
              "Refused: the change would leave no enabled user with the Administrator privilege");
    EXPECT_EQ(privilege(2), IPMI_PRIV_ADMIN);
  }
  // Who else counts: an enabled named user of Administrator or OEM
  // privilege; not a disabled one, nor the anonymous user.
  struct Case {
    const char *other;  // the state of the other users, as SQL
    // True where the other user still counts as an administrator once user 2 has been lowered.
    // User 3 at privilege 4 but disabled does not count, while the same user enabled at 4 or 5
    // does.
    bool allowed;
  } cases[] = {
      {"UPDATE users SET enabled = 0 WHERE id = 3;"
       "UPDATE user_access SET privilege = 4 WHERE user_id = 3",
       false},
      {"UPDATE users SET enabled = 1 WHERE id = 1;"
       "UPDATE user_access SET privilege = 4 WHERE user_id = 1",
       false},
      {"UPDATE user_access SET privilege = 5 WHERE user_id = 3", true},
      {"UPDATE user_access SET privilege = 4 WHERE user_id = 3", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.other);
    // Seeded afresh for each case: an allowed change lowers user 2, and the SQL of one case would
    // otherwise carry over, leaving user 3 with the rights that the case before gave.
    seed_one_administrator();
    state_run(c.other);
    Call call = invoke(ipmi(), "AssignRoles", assign("IPMI User-2", {role("IPMI User")}));
    EXPECT_EQ(call.value, c.allowed ? 0 : 2) << call.status.message;
    EXPECT_EQ(privilege(2), c.allowed ? IPMI_PRIV_USER : IPMI_PRIV_ADMIN);
  }
  // A BMC without an administrator is not kept from other role changes,
  // nor an administrator from another role of its rank.
  seed_one_administrator();
  // User 2 is lowered directly in the simulated state, past the guard, which leaves nobody to
  // protect. The change to user 3 then takes away no last administrator and goes through.
  state_run("UPDATE user_access SET privilege = 3 WHERE user_id = 2");
  EXPECT_EQ(invoke(ipmi(), "AssignRoles", assign("IPMI User-3", {role("IPMI User")})).value, 0);
  seed_one_administrator();
  // User 2 is again the sole administrator, yet moves from 4 to 5. The OEM privilege counts as
  // well, so somebody of that rank remains after the change.
  EXPECT_EQ(
      invoke(ipmi(), "AssignRoles", assign("IPMI User-2", {role("IPMI OEM Proprietary")})).value,
      0);
  EXPECT_EQ(privilege(2), IPMI_PRIV_OEM);
}

TEST_F(Roles, ShowRolesOfAnIdentityOrOfTheService) {
  // The IPMI service works out the role from the user's current privilege on the BMC, so the
  // update of user_access further down changes the answer with no assignment in between.
  Call c = invoke(ipmi(), "ShowRoles", subject("IPMI User-3"));
  EXPECT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(output(c, "Roles", "Name"), std::vector<std::string>{"IPMI Operator"});
  // The IPMI service gives roles without privileges, whereas the CLP service below returns both.
  EXPECT_TRUE(output(c, "Privileges", "InstanceID").empty());
  state_run("UPDATE user_access SET privilege = 1 WHERE user_id = 3");
  c = invoke(ipmi(), "ShowRoles", subject("IPMI User-3"));
  EXPECT_EQ(c.value, 2) << "a callback user has no role";
  EXPECT_TRUE(c.status.ok()) << "reported by the ReturnValue alone";
  EXPECT_EQ(c.done, 0);

  // Target is left out here and the call still succeeds; for ShowRoles it is optional, but
  // ShowAccess refuses a call without it.
  c = invoke(clp(), "ShowRoles", subject("admin", false));
  EXPECT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(output(c, "Roles", "Name"), std::vector<std::string>{"SM CLP Admin"});
  EXPECT_EQ(output(c, "Privileges", "InstanceID"), std::vector<std::string>{"SM CLP Admin"});
  c = invoke(clp(), "ShowRoles", subject("anonymous", false));
  EXPECT_EQ(c.value, 2) << "no CLP role assigned";
  EXPECT_TRUE(c.status.ok());

  // Without an identity: the service's roles, in store order, without gaps.
  json rows = json::array();
  // The two services' roles alternate on purpose. "SM CLP D" is fourth in the store but must be
  // second in the CLP answer, so an output array filled by store position would show a gap.
  for (const char *name : {"IPMI A", "SM CLP B", "IPMI C", "SM CLP D"})
    rows.push_back({{"creation_class_name", "CIM_Role"},
                    {"name", name},
                    {"role_characteristics", "2"},
                    {"common_name", ""},
                    {"element_name", ""}});
  seed_store({{"role", rows}});
  c = invoke(clp(), "ShowRoles", subject(nullptr));
  EXPECT_EQ(output(c, "Roles", "Name"), (std::vector<std::string>{"SM CLP B", "SM CLP D"}));
  c = invoke(ipmi(), "ShowRoles", subject(nullptr));
  EXPECT_EQ(output(c, "Roles", "Name"), (std::vector<std::string>{"IPMI A", "IPMI C"}));

  CMPIArgs *wrong = args();
  // A well-formed reference of the wrong class: Subject has to be an identity, and a role path is
  // turned down before any role is looked up.
  CMPIObjectPath *not_identity = role("SM CLP B");
  CMAddArg(wrong, "Subject", &not_identity, CMPI_ref);
  c = invoke(clp(), "ShowRoles", wrong);
  EXPECT_EQ(c.status.message, "Subject parameter is not Correct");
  EXPECT_EQ(c.value, 2);
  // The subject is valid this time, so the failure can only come from the role path given as
  // Target.
  c = invoke(clp(), "ShowRoles", with_target(subject("admin", false), role("SM CLP B")));
  EXPECT_EQ(c.status.message, "Target parameter is not Correct");
  EXPECT_EQ(c.value, 2);
}

TEST_F(Roles, ShowAccessGivesTheClpPrivilege) {
  Call c = invoke(clp(), "ShowAccess", subject("operator"));
  EXPECT_EQ(c.value, 0) << c.status.message;
  EXPECT_EQ(output(c, "Privileges", "InstanceID"), std::vector<std::string>{"SM CLP Operator"});
  EXPECT_EQ(c.done, 1);

  // Most cases break a single argument. Target is missing, of another class, or of the right class
  // without keys; Subject is missing or has an empty key. The first case is complete but goes to
  // the IPMI service, and the last is complete but names a user without a CLP role.
  struct Case {
    CMPIObjectPath *service;
    CMPIArgs *in;
    std::string message;
  } cases[] = {
      {ipmi(), subject("IPMI User-2"), "No explicit privilege available for IPMI Service"},
      {clp(), subject("operator", false), "Target Parameter is Missing or not in proper format"},
      {clp(), subject(nullptr), "Subject Parameter is Missing or not in proper format"},
      {clp(), subject(""), "Subject parameter key property is missing"},
      {clp(), with_target(subject("operator", false), identity("operator")),
       "Target Parameter is Missing or not in proper format"},
      {clp(), with_target(subject("operator", false), path("CIM_SPComputerSystem")),
       "Target parameter is missing key property"},
      {clp(), subject("anonymous"), ""},  // no CLP role: the ReturnValue alone
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.message);
    Call call = invoke(k.service, "ShowAccess", k.in);
    // The message is compared for the last case too, where it must be empty: having no role is
    // reported by the value 2 and not by an error text.
    EXPECT_EQ(call.status.message, k.message);
    EXPECT_EQ(call.value, 2);
  }
}

TEST_F(Roles, MethodEntryChecksTheServiceAndTheMethod) {
  // Right class, but a name that no service has. The keyless path after it has the class and
  // nothing else, and the two get different messages.
  CMPIObjectPath *other = service("CIM_RoleBasedAuthorizationService", "Other Service");
  CMPIObjectPath *keyless = path("CIM_RoleBasedAuthorizationService");
  // A bad method name or service path leaves value at -1, while faulty arguments to a known method
  // give 2. "CreateRole" and "modifyrole" are recognized but not supported, which has a different
  // code and message from the unknown "Frobnicate".
  struct Case {
    CMPIObjectPath *op;
    const char *method;
    CMPIArgs *in;
    CMPIrc rc;
    std::string message;
    long long value;
  } cases[] = {
      {clp(), "CreateRole", subject("admin"), CMPI_RC_ERR_NOT_SUPPORTED, "Method Not supported",
       -1},
      {clp(), "modifyrole", subject("admin"), CMPI_RC_ERR_NOT_SUPPORTED, "Method Not supported",
       -1},
      {clp(), "Frobnicate", subject("admin"), CMPI_RC_ERR_FAILED, "Invalid Method ", -1},
      {clp(), "ShowRoles", args(), CMPI_RC_ERR_INVALID_PARAMETER, "Invalid input parameters", 2},
      {other, "ShowRoles", subject("admin"), CMPI_RC_ERR_FAILED,
       " RBAService : No such instance exist", -1},
      {keyless, "ShowRoles", subject("admin"), CMPI_RC_ERR_FAILED, "Key Value Missing", -1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.method);
    Call call = invoke(k.op, k.method, k.in);
    EXPECT_EQ(call.status.rc, k.rc);
    EXPECT_EQ(call.status.message, k.message);
    EXPECT_EQ(call.value, k.value);
  }

  // What no object manager routes here: a path of another class, and no
  // method name, straight to the entry.
  struct Direct {
    CMPIObjectPath *op;
    const char *method;
    CMPIrc rc;
    std::string message;
  } direct[] = {
      {role("SM CLP Admin"), "ShowRoles", CMPI_RC_ERR_FAILED,
       "Invalid input : Expecting RBAService class"},
      {clp(), nullptr, CMPI_RC_ERR_NOT_FOUND, "Method Name Missing"},
  };
  for (const Direct &d : direct) {
    SCOPED_TRACE(d.message);
    // out_ belongs to the fixture and is used again in each round, so it is emptied first; results
    // left from an earlier call would make the final check fail.
    out_.clear();
    CMPIStatus st = PH_IM_RoleBasedAuthorizationService(om::broker(), nullptr, nullptr, d.op,
                                                        d.method, subject("admin"), out_, args());
    EXPECT_EQ(st.rc, d.rc);
    // The message pointer may be null when a status has no text, so it is turned into an empty
    // string before the comparison.
    EXPECT_EQ(st.msg ? CMGetCharPtr(st.msg) : "", d.message);
    EXPECT_TRUE(out_.data().empty()) << "no ReturnValue";
  }
}

}  // namespace
