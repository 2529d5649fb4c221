/*
 * CIM_RoleBasedAuthorizationService: its record, its methods and the
 * routines the methods share.  Routines answer 0 on success and -1 on
 * failure.
 *
 * Two services exist: the CLP's, whose role assignments are the store's
 * assign_role records (one per identity InstanceID), and the IPMI's, whose
 * roles are the privilege limits of the BMC's users (its identities are
 * named "IPMI User-<id>").
 */
#ifndef ACCOUNTS_AUTHORIZATIONSERVICE_H
#define ACCOUNTS_AUTHORIZATIONSERVICE_H

#include <cmpimacs.h>

#include "bmc/export.h"

#define CLP_RBA_SERVICE "CLP Role Based Authorization Service"
#define IPMI_RBA_SERVICE "IPMI Role Based Authorization Service"

BMC_BEGIN_C

typedef struct RoleBasedAuthorizationServiceRecord {
  char Name[256];
  char SystemName[256];
  char CreationClassName[256];
  char SystemCreationClassName[256];
  char ElementName[256];
} RoleBasedAuthorizationServiceRecord;

/* The builders take no context; the instance builder's two arguments
   before the status are not read. */
BMC_EXPORT CMPIObjectPath *PH_MakePath_RoleBasedAuthorizationService(
    const CMPIBroker *broker, const CMPIObjectPath *request,
    const RoleBasedAuthorizationServiceRecord *record, CMPIStatus *status);
BMC_EXPORT CMPIInstance *PH_MakeInst_RoleBasedAuthorizationService(
    const CMPIBroker *broker, const CMPIObjectPath *request, const char **properties,
    const RoleBasedAuthorizationServiceRecord *record, const void *unused1, const void *unused2,
    CMPIStatus *status);

/* The four keys name one of the two services of this BMC. */
BMC_EXPORT int PH_IsValidRBAService(const char *name, const char *system_creation_class_name,
                                    const char *creation_class_name, const char *system_name);
/* The identity exists: a listed user has that name, or it is a name such
   as "IPMI User-3" whose number addresses a listed user. */
BMC_EXPORT int PH_IsValidIdentity(const char *instance_id);
/* The store holds the role. */
BMC_EXPORT int PH_IsValidRole(const char *name, const char *creation_class_name);
/* Stores the identity's CLP role. */
BMC_EXPORT int PH_UpdateCLPUserRole(const char *instance_id, const char *role_name);
/* Sets the privilege limit of the IPMI role ("IPMI User" ... "IPMI No
   Access") on the user the InstanceID's number addresses; the user keeps
   its enable state.  An unknown role name, a change that would leave no
   enabled user with the Administrator privilege, or a refusal of the BMC
   fails. */
BMC_EXPORT int PH_UpdateIPMIUserRole(const char *instance_id, const char *role_name);
/* The role name of the identity on the service, into role_name (256
   bytes).  An IPMI privilege level without a role leaves it as it was. */
BMC_EXPORT int PH_GetRoleNameFromIdentity(const char *instance_id, const char *service_name,
                                          char *role_name);

BMC_EXPORT int PH_AssignRolesForIdentity(const CMPIBroker *broker, const CMPIObjectPath *identity,
                                         CMPIData roles, const char *service_name,
                                         CMPIStatus *status);
BMC_EXPORT int PH_RoleBasedAuthorizationService_AssignRole(const CMPIBroker *broker,
                                                           const CMPIResult *result,
                                                           const CMPIObjectPath *service,
                                                           const CMPIArgs *in, CMPIArgs *out,
                                                           CMPIStatus *status);
/* The roles (and, on the CLP service, the privilege) of the identity, or
   every role of the service without one, as output arguments. */
BMC_EXPORT int PH_ShowRoles(const char *instance_id, const char *target, const CMPIBroker *broker,
                            const CMPIObjectPath *service, CMPIArgs *out);
BMC_EXPORT int PH_RoleBasedAuthorizationService_ShowRoles(const CMPIBroker *broker,
                                                          const CMPIResult *result,
                                                          const CMPIObjectPath *service,
                                                          const CMPIArgs *in, CMPIArgs *out,
                                                          CMPIStatus *status);
/* The privilege of the identity's CLP role as the output "Privileges". */
BMC_EXPORT int PH_ShowAccess(const char *instance_id, const char *target, const CMPIBroker *broker,
                             const CMPIObjectPath *service, CMPIArgs *out);
BMC_EXPORT int PH_RoleBasedAuthorizationService_ShowAccess(const CMPIBroker *broker,
                                                           const CMPIResult *result,
                                                           const CMPIObjectPath *service,
                                                           const CMPIArgs *in, CMPIArgs *out,
                                                           CMPIStatus *status);

BMC_END_C

#ifdef __cplusplus

namespace accounts {

// What an IPMI role update came to: PH_UpdateIPMIUserRole's 0 or -1, with
// the refusal of a change that would leave no administrator told apart
// (see administrators_after).
enum class RoleUpdate { kDone, kFailed, kLastAdministrator };
RoleUpdate update_ipmi_role(const char *instance_id, const char *role_name);

}  // namespace accounts

#endif  // __cplusplus

#endif /* ACCOUNTS_AUTHORIZATIONSERVICE_H */
