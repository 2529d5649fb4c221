/*
 * The exported interface of libcmpiMgmt_Profile: the CMPI factories, the ten
 * instance and method MI functions, the library's start-up, and the
 * indication provider (ProfileIndication.cpp), whose factory and five MI
 * functions run the SEL alert delivery threads.
 */
#ifndef ENTRY_PROFILE_H
#define ENTRY_PROFILE_H

#include <cmpift.h>

#include "bmc/export.h"

/* Declares the entry points of three providers in one library: instance, method and indication.
   Each factory hands the object manager a function table, and the table leads to the MI functions
   declared here. The instance provider carries the library's life cycle, as its factory runs
   Profile_Init and its cleanup closes the class library and joins the delivery threads. Two
   further functions, outside the exported block, tie the indication provider into that start-up
   and cleanup. */
BMC_BEGIN_C

BMC_EXPORT CMPIInstanceMI *Mgmt_Profile_Create_InstanceMI(const CMPIBroker *broker,
                                                          const CMPIContext *ctx, CMPIStatus *rc);
BMC_EXPORT CMPIMethodMI *Mgmt_Profile_Create_MethodMI(const CMPIBroker *broker,
                                                      const CMPIContext *ctx, CMPIStatus *rc);
/* Stores the broker in a variable separate from the one the other two factories set; filter
   activation starts no thread until this factory has supplied it. */
BMC_EXPORT CMPIIndicationMI *Mgmt_Profile_Create_IndicationMI(const CMPIBroker *broker,
                                                              const CMPIContext *ctx,
                                                              CMPIStatus *rc);
BMC_EXPORT void Profile_Init(void);

/* Stops all delivery threads, those of active filters included, and may wait for a delivery to
   finish. */
BMC_EXPORT CMPIStatus Mgmt_ProfileCleanup(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                          CMPIBoolean terminating);
BMC_EXPORT CMPIStatus Mgmt_ProfileEnumInstanceNames(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                    const CMPIResult *rslt,
                                                    const CMPIObjectPath *op);
BMC_EXPORT CMPIStatus Mgmt_ProfileEnumInstances(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                const CMPIResult *rslt, const CMPIObjectPath *op,
                                                const char **properties);
BMC_EXPORT CMPIStatus Mgmt_ProfileGetInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                              const CMPIResult *rslt, const CMPIObjectPath *op,
                                              const char **properties);
BMC_EXPORT CMPIStatus Mgmt_ProfileCreateInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                 const CMPIResult *rslt, const CMPIObjectPath *op,
                                                 const CMPIInstance *inst);
BMC_EXPORT CMPIStatus Mgmt_ProfileModifyInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                 const CMPIResult *rslt, const CMPIObjectPath *op,
                                                 const CMPIInstance *inst, const char **properties);
BMC_EXPORT CMPIStatus Mgmt_ProfileDeleteInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                                 const CMPIResult *rslt, const CMPIObjectPath *op);
/* Answers NOT_SUPPORTED for every class. */
BMC_EXPORT CMPIStatus Mgmt_ProfileExecQuery(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                            const CMPIResult *rslt, const CMPIObjectPath *op,
                                            const char *query, const char *lang);
BMC_EXPORT CMPIStatus Mgmt_ProfileMethodCleanup(CMPIMethodMI *mi, const CMPIContext *ctx,
                                                CMPIBoolean terminating);
BMC_EXPORT CMPIStatus Mgmt_ProfileInvokeMethod(CMPIMethodMI *mi, const CMPIContext *ctx,
                                               const CMPIResult *rslt, const CMPIObjectPath *op,
                                               const char *method, const CMPIArgs *in,
                                               CMPIArgs *out);

/* Deletes the alert pipe first, then stops and joins the activation threads and sets the
   activation count to zero. The start-up thread is left to the instance cleanup. */
BMC_EXPORT CMPIStatus Mgmt_ProfileIndicationCleanup(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                                    CMPIBoolean terminating);
/* Accepts every filter; no argument is examined, the owner included. */
BMC_EXPORT CMPIStatus Mgmt_ProfileAuthorizeFilter(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                                  const CMPISelectExp *filter,
                                                  const char *class_name, const CMPIObjectPath *op,
                                                  const char *owner);
/* Answers NOT_SUPPORTED with a message, whatever the filter. */
BMC_EXPORT CMPIStatus Mgmt_ProfileMustPoll(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                           const CMPISelectExp *filter, const char *class_name,
                                           const CMPIObjectPath *op);
/* Counts the activation and starts a thread only if fewer run than there are activations. It
   answers OK even when no thread could be started: with the start-up thread and seven others
   running, an eighth activation is counted but finds no free slot. */
BMC_EXPORT CMPIStatus Mgmt_ProfileActivateFilter(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                                 const CMPISelectExp *filter,
                                                 const char *class_name, const CMPIObjectPath *op,
                                                 CMPIBoolean first_activation);
/* Lowers the count, never below zero, and asks surplus threads to stop without waiting. After two
   activations, one deactivation leaves a count of 1 and stops the thread in the higher slot; from
   eight activations on seven threads, it leaves 7 and stops none. */
BMC_EXPORT CMPIStatus Mgmt_ProfileDeActivateFilter(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                                   const CMPISelectExp *filter,
                                                   const char *class_name, const CMPIObjectPath *op,
                                                   CMPIBoolean last_activation);

/* The two declarations below stay outside the block and carry no BMC_EXPORT, as only this
   library's own sources call them. */
BMC_END_C

/* Within the library: the indication provider's share of start-up (the
   start-up delivery thread) and of the instance cleanup (every delivery
   thread stopped). */
void Profile_InitIndications(void);
/* Empties the thread table under the lock but joins after releasing it, so other callers are not
   held up by a slow delivery. A later start can then create the start-up thread again. */
void Profile_CleanupIndications(void);

#endif /* ENTRY_PROFILE_H */
