/*
 * The exported interface of libcmpiMgmt_OEMProfile: the CMPI factories, the ten
 * instance and method MI functions, and the library's start-up.
 */
#ifndef ENTRY_OEMPROFILE_H
#define ENTRY_OEMPROFILE_H

#include <cmpift.h>

#include "bmc/export.h"

/* Declares the C-callable surface through which an object manager loads and drives the OEM
   provider. It calls the two factories for the function tables and reaches the MI functions
   through those tables; the instance factory also runs the start-up, and the instance cleanup
   undoes it. The signatures must stay in step with the CMPI table types, because the definitions
   are placed directly into the table slots. */
BMC_BEGIN_C

BMC_EXPORT CMPIInstanceMI *Mgmt_OEMProfile_Create_InstanceMI(const CMPIBroker *broker,
                                                             const CMPIContext *ctx,
                                                             CMPIStatus *rc);
/* Does no start-up of its own, so methods find the class library open only once the instance
   factory has run. */
BMC_EXPORT CMPIMethodMI *Mgmt_OEMProfile_Create_MethodMI(const CMPIBroker *broker,
                                                         const CMPIContext *ctx, CMPIStatus *rc);
/* Opens the class library and returns no status; a failure shows only in the answers to later
   requests. */
BMC_EXPORT void OEMProfile_Init(void);

/* Closes the class library for the method provider too, as both share one handle. The terminating
   flag is ignored. */
BMC_EXPORT CMPIStatus Mgmt_OEMProfileCleanup(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                             CMPIBoolean terminating);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileEnumInstanceNames(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                       const CMPIResult *rslt,
                                                       const CMPIObjectPath *op);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileEnumInstances(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                   const CMPIResult *rslt, const CMPIObjectPath *op,
                                                   const char **properties);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileGetInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                 const CMPIResult *rslt, const CMPIObjectPath *op,
                                                 const char **properties);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileCreateInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                    const CMPIResult *rslt,
                                                    const CMPIObjectPath *op,
                                                    const CMPIInstance *inst);
/* Takes both the new instance and the property list, and hands both on in the request. */
BMC_EXPORT CMPIStatus Mgmt_OEMProfileModifyInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                    const CMPIResult *rslt,
                                                    const CMPIObjectPath *op,
                                                    const CMPIInstance *inst,
                                                    const char **properties);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileDeleteInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                    const CMPIResult *rslt,
                                                    const CMPIObjectPath *op);
/* Answers NOT_SUPPORTED when the library is not open, the class name has no underscore or the
   query function is not found, and FAILED when the path yields no class name. */
BMC_EXPORT CMPIStatus Mgmt_OEMProfileExecQuery(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                               const CMPIResult *rslt, const CMPIObjectPath *op,
                                               const char *query, const char *lang);
/* Answers OK and leaves the shared library open. */
BMC_EXPORT CMPIStatus Mgmt_OEMProfileMethodCleanup(CMPIMethodMI *mi, const CMPIContext *ctx,
                                                   CMPIBoolean terminating);
BMC_EXPORT CMPIStatus Mgmt_OEMProfileInvokeMethod(CMPIMethodMI *mi, const CMPIContext *ctx,
                                                  const CMPIResult *rslt, const CMPIObjectPath *op,
                                                  const char *method, const CMPIArgs *in,
                                                  CMPIArgs *out);

/* Closes the block opened by BMC_BEGIN_C; a declaration that needs the same linkage belongs above
   this line. */
BMC_END_C

#endif /* ENTRY_OEMPROFILE_H */
