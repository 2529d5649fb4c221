// The methods of CIM_RoleBasedAuthorizationService: AssignRoles, ShowRoles
// and ShowAccess.  Each answers its ReturnValue (uint32, 0 done, 2 failed)
// through returnData; the method entry closes the result after one that
// succeeded.  Output arrays hold instances built with no property list.
//
// A method that cannot build the output it owes fails (ReturnValue 2)
// rather than answering success with nothing.  A failure of the role or
// privilege lookup is reported by ReturnValue 2 alone.  AssignRoles answers
// every failure with one message, but for an assignment refused because it
// would leave no enabled user with the Administrator privilege, which says
// so.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AuthorizationService.h"
#include "IpmiUsers.h"
#include "RoleRecords.h"

namespace {

// The argument when it is a reference to a path of class cls; nullptr
// otherwise.  A status record, when given, receives the broker's code.
const CMPIObjectPath *reference(const CMPIArgs *in, const char *name, const char *cls,
                                bool *given = nullptr) {
  // in must not be null here. AssignRole tests it before calling, while ShowRoles and ShowAccess
  // rely on the check in the method entry.
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = in->ft->getArg(in, name, &rc);
  // given reports that a value was passed, even one of the wrong type or class. ShowRoles uses it
  // to tell an argument left out, which it allows, from a wrong one, which it refuses.
  bool has_value = rc.rc == CMPI_RC_OK && !(d.state & CMPI_nullValue) && d.value.ref;
  if (given) *given = has_value;
  if (!has_value || d.type != CMPI_ref || !accounts::class_is(d.value.ref, cls)) return nullptr;
  return d.value.ref;
}

// Keeps at most 255 characters of the service's Name key. The result is compared with
// CLP_RBA_SERVICE and IPMI_RBA_SERVICE to choose between the two kinds of role.
std::string service_name(const CMPIObjectPath *service) {
  return accounts::key_text(service, "Name").substr(0, 255);
}

// Case counts, and a text equal to the prefix also passes: "IPMI User" starts with "IPMI", "ipmi
// User" does not.
bool starts_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Adds the instances as an instance-array output argument; false when the
// array cannot be made or added.
bool add_instances(const CMPIBroker *b, CMPIArgs *out, const char *name,
                   const std::vector<CMPIInstance *> &instances) {
  // An empty vector is no failure: it asks for an array of length 0 and adds that, which is how
  // ShowRoles answers when no role has the service's prefix.
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIArray *array =
      b->eft->newArray(b, static_cast<CMPICount>(instances.size()), CMPI_instance, &rc);
  if (!array || rc.rc != CMPI_RC_OK) return false;
  // CMPIValue is a union with an instance pointer among its members, so the address of the pointer
  // is passed, not the pointer itself. The array argument below is passed the same way.
  for (std::size_t i = 0; i < instances.size(); ++i)
    if (array->ft
            ->setElementAt(array, static_cast<CMPICount>(i),
                           reinterpret_cast<const CMPIValue *>(&instances[i]), CMPI_instance)
            .rc != CMPI_RC_OK)
      return false;
  // out is tested only here, so a missing output list makes the method fail even when the array
  // was built.
  return out &&
         out->ft->addArg(out, name, reinterpret_cast<const CMPIValue *>(&array), CMPI_instanceA)
                 .rc == CMPI_RC_OK;
}

// The privilege of a role as the one-element output "Privileges"; 0, or -1
// when there is none or it cannot be built.
int add_privilege(const CMPIBroker *b, const CMPIObjectPath *service, CMPIArgs *out,
                  const char *role_name) {
  // The role's name serves as the InstanceID of its privilege, so a role without a privilege
  // record of the same name gives -1.
  PrivilegeRecord *privilege = nullptr;
  if (PH_Get_Privilege(&privilege, role_name) != 0) return -1;
  CMPIStatus st{CMPI_RC_OK, nullptr};
  CMPIInstance *inst = PH_MakeInst_Privilege(b, service, nullptr, privilege, &st);
  // The record is needed only to build the instance. Freeing it before inst is tested covers both
  // outcomes.
  PH_Clean_Privilege(&privilege, 1);
  return inst && add_instances(b, out, "Privileges", {inst}) ? 0 : -1;
}

// The identity's CLP role assignment, when it has one.
bool clp_assignment(const char *instance_id, assign_role *record) {
  // Returns false both for a user with no assignment and for a store that does not open; callers
  // cannot tell these apart.
  cw::Store store;
  return store.open() && db_get_assign_role(store.get(), instance_id, record) == 0;
}

// Fails a method: the status (when a message is given), ReturnValue 2; -1.
int fail_method(const CMPIBroker *b, const CMPIResult *result, CMPIStatus *status,
                const char *message) {
  // status must not be null when a message is given, which is why the methods point it at a local
  // record first. A null message leaves the status as it stands, either still OK or already set by
  // assign_roles.
  if (message) *status = cw::status(b, CMPI_RC_ERR_FAILED, message);
  accounts::return_value(result, 2);
  return -1;
}

}  // namespace

namespace {

// PH_AssignRolesForIdentity, saying whether the assignment was refused
// because it would leave no administrator (its status then says so).
int assign_roles(const CMPIBroker *b, const CMPIObjectPath *identity, CMPIData roles,
                 const char *service_name, CMPIStatus *status, bool *last_administrator) {
  // Checks the identity, then the role list, then the role itself, and only then writes, so a
  // refused request changes nothing. An exception gives -1 without touching status; AssignRole
  // then fills in its general message.
  return cw::guarded(
      [&] {
        // Sets the status if there is one and returns -1, so that each failing check can end with
        // a single return.
        auto refuse = [&](const char *message = "Failed in PH_AssignRolesForIdentity") {
          if (status) *status = cw::status(b, CMPI_RC_ERR_FAILED, message);
          return -1;
        };
        std::string id = accounts::key_text(identity, "InstanceID");
        if ((roles.state & CMPI_nullValue) || !roles.value.array || id.empty() ||
            PH_IsValidIdentity(id.c_str()) != 0 || !service_name)
          return refuse();
        CMPIArray *array = roles.value.array;
        // Exactly one role can be assigned per call. A list of two is refused as a whole; its
        // first entry is not used.
        if (!b->eft->isOfType(b, array, "CMPIArray", nullptr) ||
            array->ft->getSize(array, nullptr) != 1)
          return refuse();
        // The elements are checked one level down as well: the entry must be a reference, and its
        // path must be of class CIM_Role.
        CMPIData role = array->ft->getElementAt(array, 0, nullptr);
        if (role.type != CMPI_ref || !role.value.ref ||
            !accounts::class_is(role.value.ref, "CIM_Role"))
          return refuse();
        std::string name = accounts::key_text(role.value.ref, "Name");
        std::string cls = accounts::key_text(role.value.ref, "CreationClassName");
        // The role must exist in the store, so a well-formed path to an unknown role is refused
        // before anything is written.
        if (name.empty() || cls.empty() || PH_IsValidRole(name.c_str(), cls.c_str()) != 0)
          return refuse();
        // Service and prefix must agree. A role named "SM CLP ..." sent to the CLP service is
        // stored as an assignment; sent to the IPMI service it fails this test and the next one
        // and is refused.
        if (std::strcmp(service_name, CLP_RBA_SERVICE) == 0 && starts_with(name.c_str(), "SM CLP"))
          return PH_UpdateCLPUserRole(id.c_str(), name.c_str()) == 0 ? 0 : refuse();
        // From here on only an "IPMI ..." role on the IPMI service is left, and that one changes
        // the user on the BMC, not the store.
        if (std::strcmp(service_name, IPMI_RBA_SERVICE) != 0 || !starts_with(name.c_str(), "IPMI"))
          return refuse();
        switch (accounts::update_ipmi_role(id.c_str(), name.c_str())) {
          case accounts::RoleUpdate::kDone:
            return 0;
          case accounts::RoleUpdate::kLastAdministrator:
            *last_administrator = true;
            // This text replaces the general one. The flag set just before tells the caller to
            // leave it in place.
            return refuse(accounts::kLastAdministratorRefused);
          case accounts::RoleUpdate::kFailed:
            break;
        }
        return refuse();
      },
      [] { return -1; });
}

}  // namespace

// Drops the last-administrator flag, so a caller of this function learns of that refusal from the
// status message alone.
int PH_AssignRolesForIdentity(const CMPIBroker *b, const CMPIObjectPath *identity, CMPIData roles,
                              const char *service_name, CMPIStatus *status) {
  bool last_administrator = false;
  return assign_roles(b, identity, roles, service_name, status, &last_administrator);
}

// Checks that both arguments are there and of the right kind, leaves the rest to assign_roles, and
// turns its result into the ReturnValue.
int PH_RoleBasedAuthorizationService_AssignRole(const CMPIBroker *b, const CMPIResult *result,
                                                const CMPIObjectPath *service, const CMPIArgs *in,
                                                CMPIArgs *, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  const CMPIObjectPath *identity = in ? reference(in, "Identity", "CIM_Identity") : nullptr;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  // Without an argument list roles is zeroed. The test below has then already failed on the null
  // identity.
  CMPIData roles = in ? in->ft->getArg(in, "Roles", &rc) : CMPIData{};
  bool last_administrator = false;
  // The order matters: assign_roles reads roles as an array, so the array and null tests come
  // first. The temporary from service_name lives until the whole expression ends, so its c_str()
  // stays valid during the call.
  bool ok = identity && rc.rc == CMPI_RC_OK && (roles.type & CMPI_ARRAY) &&
            !(roles.state & CMPI_nullValue) &&
            assign_roles(b, identity, roles, service_name(service).c_str(), status,
                         &last_administrator) == 0;
  // Any failure is told by one message, but for the reason an administrator
  // must hear.
  if (!ok)
    return fail_method(
        b, result, status,
        last_administrator ? nullptr : "Failed in PH_RoleBasedAuthorizationService_AssignRole");
  accounts::return_value(result, 0);
  return 0;
}

// With an instance_id it answers the role of that user, plus its privilege for the CLP service;
// without one it lists the service's roles. The second parameter, the target, plays no part in the
// answer.
int PH_ShowRoles(const char *instance_id, const char *, const CMPIBroker *b,
                 const CMPIObjectPath *service, CMPIArgs *out) {
  return cw::guarded(
      [&] {
        std::string name = service_name(service);
        if (instance_id) {
          // The size matches the 256 bytes that PH_GetRoleNameFromIdentity may write. The empty
          // start value matters for an IPMI level without a role, where that function returns 0
          // and writes nothing.
          char role_name[256] = "";
          RoleRecord *role = nullptr;
          if (PH_GetRoleNameFromIdentity(instance_id, name.c_str(), role_name) != 0 ||
              PH_Get_Role(&role, role_name, "CIM_Role") != 0)
            return -1;
          CMPIStatus st{CMPI_RC_OK, nullptr};
          CMPIInstance *inst = PH_MakeInst_Role(b, service, nullptr, role, &st);
          PH_Clean_Role(&role);
          if (!inst || !add_instances(b, out, "Roles", {inst})) return -1;
          assign_role assigned{};
          // Only CLP users have a stored assignment, so an IPMI user gets "Roles" without
          // "Privileges". If the privilege cannot be added the call returns -1, although "Roles"
          // is already in out.
          if (name == CLP_RBA_SERVICE && clp_assignment(instance_id, &assigned))
            return add_privilege(b, service, out, assigned.role_name);
          return 0;
        }
        RoleRecord *roles = nullptr;
        int count = 0;
        if (PH_Enum_All_Role(&roles, &count, 0) != 0) {
          PH_Clean_Role(&roles);
          return -1;
        }
        // A name other than the CLP service's is taken as the IPMI service. The method entry has
        // let only these two through.
        const char *prefix = name == CLP_RBA_SERVICE ? "SM CLP" : "IPMI";
        std::vector<CMPIInstance *> instances;
        bool ok = true;
        for (int i = 0; ok && i < count; ++i) {
          if (!starts_with(roles[i].Name, prefix)) continue;
          CMPIStatus st{CMPI_RC_OK, nullptr};
          CMPIInstance *inst = PH_MakeInst_Role(b, service, nullptr, &roles[i], &st);
          // One instance that cannot be built ends the loop and fails the call, so a shortened
          // list is never answered. The null pushed next does not reach add_instances, because ok
          // is tested first.
          ok = inst != nullptr;
          instances.push_back(inst);
        }
        PH_Clean_Role(&roles);
        return ok && add_instances(b, out, "Roles", instances) ? 0 : -1;
      },
      [] { return -1; });
}

// Subject and Target may both be left out, but one that is given must be of the right class.
int PH_RoleBasedAuthorizationService_ShowRoles(const CMPIBroker *b, const CMPIResult *result,
                                               const CMPIObjectPath *service, const CMPIArgs *in,
                                               CMPIArgs *out, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  bool given = false;
  const CMPIObjectPath *subject = reference(in, "Subject", "CIM_Identity", &given);
  // given is reused for Target, so this test must come before the next call to reference.
  if (given && !subject) return fail_method(b, result, status, "Subject parameter is not Correct");
  const CMPIObjectPath *target = reference(in, "Target", "CIM_SPComputerSystem", &given);
  if (given && !target) return fail_method(b, result, status, "Target parameter is not Correct");
  std::string identity = subject ? accounts::key_text(subject, "InstanceID") : "";
  std::string target_name = target ? accounts::key_text(target, "Name") : "";
  // An empty key is passed on as null, so a Subject whose InstanceID is empty gets the full list,
  // as if no Subject had been given.
  if (PH_ShowRoles(identity.empty() ? nullptr : identity.c_str(),
                   target_name.empty() ? nullptr : target_name.c_str(), b, service, out) != 0)
    return fail_method(b, result, status, nullptr);
  accounts::return_value(result, 0);
  return 0;
}

// Answers the privilege of the role stored for a CLP user. A target alone passes the first test
// but fails the later one, which needs an instance_id.
int PH_ShowAccess(const char *instance_id, const char *target, const CMPIBroker *b,
                  const CMPIObjectPath *service, CMPIArgs *out) {
  if (!instance_id && !target) return -1;
  return cw::guarded(
      [&] {
        assign_role assigned{};
        if (service_name(service) != CLP_RBA_SERVICE || !instance_id ||
            !clp_assignment(instance_id, &assigned))
          return -1;
        return add_privilege(b, service, out, assigned.role_name);
      },
      [] { return -1; });
}

// Unlike ShowRoles, this needs both arguments, each with a non-empty key, and each missing piece
// has a message of its own.
int PH_RoleBasedAuthorizationService_ShowAccess(const CMPIBroker *b, const CMPIResult *result,
                                                const CMPIObjectPath *service, const CMPIArgs *in,
                                                CMPIArgs *out, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  const CMPIObjectPath *subject = reference(in, "Subject", "CIM_Identity");
  if (!subject)
    return fail_method(b, result, status, "Subject Parameter is Missing or not in proper format");
  const CMPIObjectPath *target = reference(in, "Target", "CIM_SPComputerSystem");
  if (!target)
    return fail_method(b, result, status, "Target Parameter is Missing or not in proper format");
  std::string identity = accounts::key_text(subject, "InstanceID");
  if (identity.empty())
    return fail_method(b, result, status, "Subject parameter key property is missing");
  std::string target_name = accounts::key_text(target, "Name");
  if (target_name.empty())
    return fail_method(b, result, status, "Target parameter is missing key property");
  // PH_ShowAccess would refuse the IPMI service too, but without a message. Testing here lets the
  // client see the reason.
  if (service_name(service) == IPMI_RBA_SERVICE)
    return fail_method(b, result, status, "No explicit privilege available for IPMI Service");
  if (PH_ShowAccess(identity.c_str(), target_name.c_str(), b, service, out) != 0)
    return fail_method(b, result, status, nullptr);
  accounts::return_value(result, 0);
  return 0;
}
