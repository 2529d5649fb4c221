/*
 * The class records of CIM_Role, CIM_Privilege,
 * CIM_RoleBasedManagementCapabilities and CIM_ConcreteCollection, and the
 * lookups the role-based authorization service makes with them.  The four
 * classes are read-only views of their store records.
 *
 * Unlike the common family, the four modules build paths and instances
 * without a context: PH_MakePath_X (broker, request path, record, status)
 * and PH_MakeInst_X (broker, request path, property list, record, status).
 * PH_Clean_Privilege and PH_Clean_RoleBasedManagementCapabilities take the
 * record count, since their records own the texts of their lists.
 */
#ifndef ACCOUNTS_ROLERECORDS_H
#define ACCOUNTS_ROLERECORDS_H

#include <cmpimacs.h>
#include <stdint.h>

#include "bmc/export.h"
#include "smashstore.h"

BMC_BEGIN_C

typedef struct RoleRecord {
  char Name[256];
  char CommonName[64];
  char CreationClassName[256];
  int32_t RoleCharacteristics[64];
  char ElementName[64];
} RoleRecord;

typedef struct PrivilegeRecord {
  char InstanceID[64];
  uint8_t PrivilegeGranted;
  int32_t Activities[64];
  char *ActivityQualifiers[64]; /* NULL-ended, owned */
  int32_t QualifierFormats[64];
  uint8_t RepresentsAuthorizationRights;
  char ElementName[64];
} PrivilegeRecord;

typedef struct RoleBasedManagementCapabilitiesRecord {
  char InstanceID[64];
  uint8_t SharedPrivilegeSupported;
  int32_t SupportedMethods[64];
  char ElementName[64];
  int32_t ActivitiesSupported[16];
  char *ActivityQualifiersSupported[16]; /* NULL-ended, owned */
  int32_t QualifierFormatsSupported[16];
} RoleBasedManagementCapabilitiesRecord;

typedef struct ConcreteCollectionRecord {
  char InstanceID[64];
  char ElementName[64];
} ConcreteCollectionRecord;

/* Fill functions complete a record from its store row. */
BMC_EXPORT void PH_Fill_Role(RoleRecord *record, const role *row);
BMC_EXPORT int PH_Fill_Privilege(PrivilegeRecord *record, const privilege *row);
BMC_EXPORT int PH_Fill_RoleBasedManagementCapabilities(
    RoleBasedManagementCapabilitiesRecord *record, const RBMcapabilities *row);

/* The role of that name and creation class ("CIM_Role" exactly); 0 with a
   new record the caller frees with PH_Clean_Role, or -1. */
BMC_EXPORT int PH_Get_Role(RoleRecord **out, const char *name, const char *class_name);
/* The privilege of that InstanceID; 0 with a new record the caller frees
   with PH_Clean_Privilege (count 1), or -1. */
BMC_EXPORT int PH_Get_Privilege(PrivilegeRecord **out, const char *instance_id);

BMC_EXPORT int PH_Enum_All_Role(RoleRecord **records, int *count, int keys_only);
BMC_EXPORT void PH_Clean_Role(RoleRecord **records);
BMC_EXPORT void PH_Clean_Privilege(PrivilegeRecord **records, int count);
BMC_EXPORT void PH_Clean_RoleBasedManagementCapabilities(
    RoleBasedManagementCapabilitiesRecord **records, int count);

BMC_EXPORT CMPIInstance *PH_MakeInst_Role(const CMPIBroker *broker, const CMPIObjectPath *request,
                                          const char **properties, const RoleRecord *record,
                                          CMPIStatus *status);
BMC_EXPORT CMPIInstance *PH_MakeInst_Privilege(const CMPIBroker *broker,
                                               const CMPIObjectPath *request,
                                               const char **properties,
                                               const PrivilegeRecord *record, CMPIStatus *status);

BMC_END_C

#ifdef __cplusplus

#include <memory>

#include "AccountsCommon.h"
#include "ScopedAccess.h"

// Exports the path and instance builders of a module whose builders take
// no context.
#define ACCOUNTS_EXPORT_BUILDERS(X, S)                                                             \
  extern "C" BMC_EXPORT CMPIObjectPath *PH_MakePath_##X(                                           \
      const CMPIBroker *b, const CMPIObjectPath *p, const cw::Family<S>::R *rec, CMPIStatus *st) { \
    return CW_GUARD_PTR(cw::Family<S>::make_path(b, nullptr, p, rec, st));                         \
  }                                                                                                \
  extern "C" BMC_EXPORT CMPIInstance *PH_MakeInst_##X(                                             \
      const CMPIBroker *b, const CMPIObjectPath *p, const char **pl, const cw::Family<S>::R *rec,  \
      CMPIStatus *st) {                                                                            \
    return CW_GUARD_PTR(cw::Family<S>::make_instance(b, nullptr, p, pl, rec, st));                 \
  }

// What the role, privilege, collection and capabilities modules all export:
// the family without a fill, with their context-free builders; each adds its
// own clean and get where the framework's serve.
#define ACCOUNTS_ROLE_FAMILY(X, S) \
  CW_EXPORT_CI(X, S)               \
  CW_EXPORT_MI(X, S)               \
  CW_EXPORT_DI(X, S)               \
  CW_EXPORT_IM(X, S)               \
  CW_EXPORT_GI(X, S)               \
  CW_EXPORT_EI(X, S)               \
  CW_EXPORT_EIN(X, S)              \
  ACCOUNTS_EXPORT_BUILDERS(X, S)   \
  CW_EXPORT_ENUMALL(X, S)          \
  CW_EXPORT_INSTARRAY(X, S)

#endif  // __cplusplus

#endif /* ACCOUNTS_ROLERECORDS_H */
