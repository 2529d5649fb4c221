// CIM_RoleBasedAuthorizationService: the two built-in services, the CLP's
// and the IPMI's, scoped to the BMC, with their methods AssignRoles,
// ShowRoles and ShowAccess (RoleMethods.cpp); CreateRole, DeleteRole and
// ModifyRole are refused as not supported.
//
// Departures from the family: the builders take no context (and the
// instance builder two further arguments it does not read); a get matches
// the keys ignoring case; there is no fill function.  The method entry
// checks the path names one of the two services before it runs a method,
// and closes the result only after a method that succeeded.
//
// The routines here meet the users and the store: an identity must exist
// before a role is assigned to it, an IPMI role sets the user's privilege
// limit and keeps its enable state, and a role name without an IPMI
// privilege level, a role that would leave no enabled user with the
// Administrator privilege, or a BMC that refuses the change, fails the
// assignment.

#include <cstdio>
#include <cstring>
#include <string>

#include "AuthorizationService.h"
#include "IpmiUsers.h"
#include "RoleRecords.h"

namespace {

using R = RoleBasedAuthorizationServiceRecord;

// enumerate_all names its records from this table by index, and PH_IsValidRBAService accepts these
// two names and no other. A further service would also need the fixed record count of 2 in
// enumerate_all raised.
constexpr const char *kServices[] = {CLP_RBA_SERVICE, IPMI_RBA_SERVICE};

// Pairs a role's name with the privilege level that stands for it. update_ipmi_role reads the
// table from name to level and PH_GetRoleNameFromIdentity from level to name, so both columns must
// stay free of duplicates.
struct IpmiRole {
  const char *name;
  uint8_t level;
};
// PH_ShowRoles looks up the role record under the name found here, so each name must equal the
// Name of a stored role.
constexpr IpmiRole kIpmiRoles[] = {
    {"IPMI User", accounts::kPrivilegeUser},
    {"IPMI Operator", accounts::kPrivilegeOperator},
    {"IPMI Administrator", accounts::kPrivilegeAdministrator},
    {"IPMI OEM Proprietary", accounts::kPrivilegeOem},
    {"IPMI No Access", accounts::kPrivilegeNoAccess},
};
constexpr int kRoleTimeout = 10;

// Appends both services to the array. The BMC's system name is read only after the records are
// appended, so a failure there returns -1 with two records already in the array, and the caller
// still has to free it, as get does.
int enumerate_all(R **array, int *count, int keys_only) {
  R *first = cw::append_records(array, count, 2);
  if (!first) return -1;
  std::string system_name = accounts::bmc_system_name();
  if (system_name.empty()) return -1;
  for (int i = 0; i < 2; ++i) {
    R &r = first[i];
    cw::copy_text(r.Name, kServices[i]);
    cw::copy_text(r.SystemName, system_name.c_str());
    cw::copy_text(r.CreationClassName, "CIM_RoleBasedAuthorizationService");
    cw::copy_text(r.SystemCreationClassName, "CIM_SPComputerSystem");
    // ElementName is not a key, so a keys-only enumeration does not set it.
    if (!keys_only) cw::copy_text(r.ElementName, kServices[i]);
  }
  return 0;
}

// Builds both records with enumerate_all and hands out a copy of the one whose four keys match.
// The keys arrive as Name, SystemCreationClassName, CreationClassName, SystemName, which is not
// the order of kKeyOrder, so the comparisons must follow the former. A null key or no match gives
// -1 and leaves *out alone.
int get(R **out, CMPIString **keys) {
  const char *given[4];
  for (int i = 0; i < 4; ++i) {
    given[i] = keys[i] ? keys[i]->ft->getCharPtr(keys[i], nullptr) : nullptr;
    if (!given[i]) return -1;
  }
  R *all = nullptr;
  int count = 0;
  int result = -1;
  if (enumerate_all(&all, &count, 0) == 0) {
    for (int i = 0; i < count && result != 0; ++i) {
      const R &r = all[i];
      if (!bmc::equal_ignoring_case(r.Name, given[0]) ||
          !bmc::equal_ignoring_case(r.SystemCreationClassName, given[1]) ||
          !bmc::equal_ignoring_case(r.CreationClassName, given[2]) ||
          !bmc::equal_ignoring_case(r.SystemName, given[3]))
        continue;
      // The copy is an allocation of its own, so *out does not point into the array freed below.
      // The caller owns it.
      auto *copy = static_cast<R *>(std::malloc(sizeof(R)));
      if (!copy) break;
      *copy = r;
      *out = copy;
      // This also ends the loop, whose condition stops at result 0.
      result = 0;
    }
  }
  // Runs after success and failure alike, since enumerate_all can fail with records already
  // appended.
  std::free(all);
  return result;
}

CMPIStatus fail(const CMPIBroker *b, CMPIrc rc, const char *message) {
  return cw::status(b, rc, message);
}

using Method = int (*)(const CMPIBroker *, const CMPIResult *, const CMPIObjectPath *,
                       const CMPIArgs *, CMPIArgs *, CMPIStatus *);

// The checks go from class to keys to known service to method name, so a bad path is reported
// before a bad method.
CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  if (!accounts::class_is(op, "CIM_RoleBasedAuthorizationService"))
    return fail(b, CMPI_RC_ERR_FAILED, "Invalid input : Expecting RBAService class");
  std::string keys[4];
  for (int i = 0; i < 4; ++i) {
    keys[i] = accounts::key_text(op, cw::name_first_scoped_key_names[i]);
    if (keys[i].empty()) return fail(b, CMPI_RC_ERR_FAILED, "Key Value Missing");
  }
  // This comparison is exact in case, unlike the one in get, so a path must spell its keys as
  // enumerate_all does to run a method.
  if (PH_IsValidRBAService(keys[0].c_str(), keys[1].c_str(), keys[2].c_str(), keys[3].c_str()) != 0)
    return fail(b, CMPI_RC_ERR_FAILED, " RBAService : No such instance exist");
  if (!method || !*method) return fail(b, CMPI_RC_ERR_NOT_FOUND, "Method Name Missing");

  // Method names match ignoring case, so "assignroles" runs AssignRoles. run stays null for a name
  // that is not one of the three.
  Method run = nullptr;
  if (bmc::equal_ignoring_case(method, "AssignRoles"))
    run = PH_RoleBasedAuthorizationService_AssignRole;
  if (bmc::equal_ignoring_case(method, "ShowRoles"))
    run = PH_RoleBasedAuthorizationService_ShowRoles;
  if (bmc::equal_ignoring_case(method, "ShowAccess"))
    run = PH_RoleBasedAuthorizationService_ShowAccess;
  if (run) {
    // ShowRoles and ShowAccess read in without testing it for null, so this check must stay ahead
    // of the call. It also refuses a ShowRoles call with no arguments, although that method treats
    // both of its arguments as optional.
    if (!in || in->ft->getArgCount(in, nullptr) == 0) {
      accounts::return_value(result, 2);
      return fail(b, CMPI_RC_ERR_INVALID_PARAMETER, "Invalid input parameters");
    }
    CMPIStatus st{CMPI_RC_OK, nullptr};
    // A method that returns non-zero through fail_method has already answered ReturnValue 2. st
    // can still be OK then, as after a failed role lookup, so the client must look at the
    // ReturnValue too.
    if (run(b, result, op, in, out, &st) != 0) return st;
    if (result) result->ft->returnDone(result);
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  for (const char *unsupported : {"CreateRole", "DeleteRole", "ModifyRole"})
    if (bmc::equal_ignoring_case(method, unsupported))
      return fail(b, CMPI_RC_ERR_NOT_SUPPORTED, "Method Not supported");
  return fail(b, CMPI_RC_ERR_FAILED, "Invalid Method ");
}

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

// Instances and paths set the keys in this order.
constexpr const char *kKeyOrder[] = {"Name", "SystemName", "CreationClassName",
                                     "SystemCreationClassName"};

constexpr cw::ClassSpec<R> kRoleBasedAuthorizationService{
    .cim_class = "CIM_RoleBasedAuthorizationService",
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.invoke = invoke, .get = get},
    .instance_key_order = kKeyOrder,
    .path_key_order = kKeyOrder,
};

using Family = cw::Family<kRoleBasedAuthorizationService>;

}  // namespace

// The two builders are not in this list. They are defined by hand below and hand the family null
// where a context would go.
CW_EXPORT_CI(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_MI(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_DI(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_IM(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_GI(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_EI(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_EIN(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_ENUMALL(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_CLEAN(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_GET(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)
CW_EXPORT_INSTARRAY(RoleBasedAuthorizationService, kRoleBasedAuthorizationService)

CMPIObjectPath *PH_MakePath_RoleBasedAuthorizationService(const CMPIBroker *b,
                                                          const CMPIObjectPath *request,
                                                          const R *record, CMPIStatus *st) {
  return CW_GUARD_PTR(Family::make_path(b, nullptr, request, record, st));
}

CMPIInstance *PH_MakeInst_RoleBasedAuthorizationService(const CMPIBroker *b,
                                                        const CMPIObjectPath *request,
                                                        const char **properties, const R *record,
                                                        const void *, const void *,
                                                        CMPIStatus *st) {
  return CW_GUARD_PTR(Family::make_instance(b, nullptr, request, properties, record, st));
}

// Returns 0 when the four keys name one of the two services on this BMC. The system name is
// compared over at most 64 characters, so names that agree that far count as equal.
int PH_IsValidRBAService(const char *name, const char *system_creation_class_name,
                         const char *creation_class_name, const char *system_name) {
  if (!name || !system_creation_class_name || !creation_class_name || !system_name) return -1;
  std::string bmc = accounts::bmc_system_name();
  // The test for an empty BMC name is needed because an empty system_name would otherwise compare
  // equal to it.
  if (bmc.empty() || std::strcmp(system_creation_class_name, "CIM_SPComputerSystem") != 0 ||
      std::strcmp(creation_class_name, "CIM_RoleBasedAuthorizationService") != 0 ||
      std::strncmp(system_name, bmc.c_str(), 64) != 0)
    return -1;
  for (const char *service : kServices)
    if (std::strcmp(name, service) == 0) return 0;
  return -1;
}

// Accepts an identity that user_exists finds or, failing that, a BMC user looked up by number.
int PH_IsValidIdentity(const char *instance_id) {
  if (!instance_id || !*instance_id) return -1;
  return cw::guarded(
      [&] {
        auto exists = accounts::user_exists(instance_id);
        // An empty result means the question could not be answered, which differs from an answer
        // of false. The identity is then refused without asking the BMC.
        if (!exists) return -1;
        if (*exists) return 0;
        IPMIUserEntry entry{};
        if (PH_Get_User(PH_USER_BY_NUMBER, instance_id, &entry) != 0) return -1;
        // A user without a name counts as absent, except user 1: id 5 with an empty name gives -1,
        // id 1 with an empty name gives 0.
        return entry.id == 1 || entry.name[0] != '\0' ? 0 : -1;
      },
      [] { return -1; });
}

// Fetches the role record only to learn whether it exists, and frees it at once. The creation
// class must be exactly "CIM_Role", as PH_Get_Role demands.
int PH_IsValidRole(const char *name, const char *creation_class_name) {
  RoleRecord *role = nullptr;
  int found = PH_Get_Role(&role, name, creation_class_name);
  PH_Clean_Role(&role);
  return found == 0 ? 0 : -1;
}

// Stores the pair without checking that the user or the role exists. assign_roles does both checks
// before it calls this, and another caller would have to do the same.
int PH_UpdateCLPUserRole(const char *instance_id, const char *role_name) {
  if (!instance_id || !role_name) return -1;
  assign_role record{};
  cw::copy_text(record.user_name, instance_id);
  cw::copy_text(record.role_name, role_name);
  cw::Store store;
  return store.open() && db_set_assign_role(store.get(), &record) == 0 ? 0 : -1;
}

// Turns the role name into a privilege level and writes it to the BMC user. kLastAdministrator is
// kept apart from kFailed so that assign_roles can pass the reason on; nothing has been written in
// that case.
accounts::RoleUpdate accounts::update_ipmi_role(const char *instance_id, const char *role_name) {
  if (!instance_id || !role_name) return RoleUpdate::kFailed;
  return cw::guarded(
      [&] {
        IPMIUserEntry user{};
        if (PH_Get_User(PH_USER_BY_NUMBER, instance_id, &user) != 0) return RoleUpdate::kFailed;
        const IpmiRole *role = nullptr;
        for (const IpmiRole &r : kIpmiRoles)
          if (std::strcmp(r.name, role_name) == 0) role = &r;
        // The match is exact, so "ipmi user" finds no level and fails.
        if (!role) return RoleUpdate::kFailed;
        // The enable state is copied from the user read above, so a disabled user stays disabled
        // when given a new role.
        UserChange change{.id = user.id,
                          .name = instance_id,
                          .privilege = role->level,
                          .enable = user.enabled != 0,
                          .timeout = kRoleTimeout};
        // Held until the lambda returns, so that the check and change_user act as one step.
        // Without it, two callers could each demote a different administrator while still counting
        // the other.
        auto lock = lock_administrator_changes();
        // The question is about the state after the change. If user 2 is the only enabled
        // administrator and is given "IPMI Operator", the answer is kNoneLeft and the change is
        // refused. Administrators that cannot be read stop it as well.
        switch (administrators_after(user.id, UserAccess{change.enable, change.privilege})) {
          case Administrators::kKept:
            break;
          case Administrators::kNoneLeft:
            return RoleUpdate::kLastAdministrator;
          case Administrators::kUnread:
            return RoleUpdate::kFailed;
        }
        cw::Session session;
        if (!session.open()) return RoleUpdate::kFailed;
        return change_user(session.get(), change) == 0 ? RoleUpdate::kDone : RoleUpdate::kFailed;
      },
      [] { return RoleUpdate::kFailed; });
}

// Folds the outcomes into 0 or -1. A caller that must tell the last-administrator refusal apart
// uses update_ipmi_role directly.
int PH_UpdateIPMIUserRole(const char *instance_id, const char *role_name) {
  return accounts::update_ipmi_role(instance_id, role_name) == accounts::RoleUpdate::kDone ? 0 : -1;
}

// For the IPMI service the name is derived from the user's privilege level on the BMC, for the CLP
// service it is read from the stored assignment. role_name must have room for 256 bytes; longer
// names are cut to fit.
int PH_GetRoleNameFromIdentity(const char *instance_id, const char *service_name, char *role_name) {
  if (!instance_id || !service_name || !role_name) return -1;
  return cw::guarded(
      [&] {
        if (std::strcmp(service_name, IPMI_RBA_SERVICE) == 0) {
          IPMIUserEntry user{};
          if (PH_Get_User(PH_USER_BY_NUMBER, instance_id, &user) != 0) return -1;
          // Only the low four bits are compared, so 0x14 counts as level 4. When no level fits,
          // role_name keeps the caller's text and the result is still 0, so the caller should set
          // it first, as PH_ShowRoles does.
          for (const IpmiRole &r : kIpmiRoles)
            if (r.level == (user.privilege & 0x0F)) std::snprintf(role_name, 256, "%s", r.name);
          return 0;
        }
        if (std::strcmp(service_name, CLP_RBA_SERVICE) != 0) return -1;
        cw::Store store;
        assign_role record{};
        // A user without a stored CLP assignment ends here with -1, not with an empty name.
        if (!store.open() || db_get_assign_role(store.get(), instance_id, &record) != 0) return -1;
        std::snprintf(role_name, 256, "%s", record.role_name);
        return 0;
      },
      [] { return -1; });
}
