// libcmpiMgmt_Profile: the CMPI instance and method provider of the standard
// classes.  It holds no class logic: every request is handed to the class
// operation of libClassWorks whose name is built from the request's class,
// after the OEM class library has had the first word on create, modify,
// delete and invoke.

#include <dlfcn.h>

#include "Dispatch.h"
#include "Profile.h"
#include "Utility.h"
#include "bmc/sysroot.h"

namespace {

// Routes CMPI instance and method calls for the standard classes into the shared dispatcher.
// Enumerations and gets go straight to run, while the four changing operations pass through
// run_oem_first and reach run only if the OEM library did not answer. The instance factory stores
// the broker and triggers start-up, which also begins indication delivery; the instance cleanup
// closes the library and stops that delivery. Broker and library handle are globals shared with
// the method provider, whose factory starts nothing.
const CMPIBroker *g_broker = nullptr;
void *g_class_works = nullptr;

// The rows follow the order of Op, so kDelete, value 5, picks the sixth row. Create, modify and
// delete answer NOT_SUPPORTED without a library, while reads and invoke answer FAILED.
constexpr entry::Policy kPolicy{
    "PH_",
    {
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_NOT_SUPPORTED, "Create Instance not supported"},
        {CMPI_RC_ERR_NOT_SUPPORTED, "SetInstance & ModifyInstance not supported"},
        {CMPI_RC_ERR_NOT_SUPPORTED, "Delete Instance not supported"},
        {CMPI_RC_ERR_FAILED, "No such method found"},
    },
    /*create_returns_path=*/true,
    /*modify_closes_result=*/true,
};

CMPIStatus run(const entry::Request &request) {
  return entry::dispatch(g_broker, g_class_works, kPolicy, request);
}

// Create, modify, delete and invoke: the OEM class library first.
CMPIStatus run_oem_first(const entry::Request &request) {
  // Stays false unless the OEM library gives a final answer; until then st must not be used as the
  // outcome.
  bool answered = false;
  CMPIStatus st = entry::try_oem_first(g_broker, request, &answered);
  // An OEM failure other than status 7 is final too: it is returned as it stands, and the standard
  // class is not tried.
  return answered ? st : run(request);
}

using Ops = entry::Operations<run, run_oem_first>;

}  // namespace

void Profile_Init(void) {
  PH_Init();
  // A failed open leaves the handle null and does not stop the start-up, so indications are still
  // set up and requests take their answers from kPolicy.
  g_class_works = dlopen(bmc::rooted("/usr/local/lib/libClassWorks.so").c_str(), RTLD_LAZY);
  // A repeated start adds no second start-up delivery thread: the call returns at once while one
  // is recorded.
  Profile_InitIndications();
}

CMPIStatus Mgmt_ProfileCleanup(CMPIInstanceMI *, const CMPIContext *, CMPIBoolean) {
  if (g_class_works) {
    dlclose(g_class_works);
    // Cleared so that a repeated cleanup skips dlclose and later requests see no library.
    g_class_works = nullptr;
  }
  // Waits for every delivery thread to end, so this cleanup can block until a delivery under way
  // is finished. It runs even when the class library was never opened.
  Profile_CleanupIndications();
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus Mgmt_ProfileEnumInstanceNames(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                         const CMPIResult *rslt, const CMPIObjectPath *op) {
  return Ops::enumerate_names(mi, ctx, rslt, op);
}

CMPIStatus Mgmt_ProfileEnumInstances(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                     const CMPIResult *rslt, const CMPIObjectPath *op,
                                     const char **properties) {
  return Ops::enumerate(mi, ctx, rslt, op, properties);
}

CMPIStatus Mgmt_ProfileGetInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                   const CMPIResult *rslt, const CMPIObjectPath *op,
                                   const char **properties) {
  return Ops::get(mi, ctx, rslt, op, properties);
}

CMPIStatus Mgmt_ProfileCreateInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                      const CMPIResult *rslt, const CMPIObjectPath *op,
                                      const CMPIInstance *inst) {
  return Ops::create(mi, ctx, rslt, op, inst);
}

CMPIStatus Mgmt_ProfileModifyInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                      const CMPIResult *rslt, const CMPIObjectPath *op,
                                      const CMPIInstance *inst, const char **properties) {
  return Ops::modify(mi, ctx, rslt, op, inst, properties);
}

CMPIStatus Mgmt_ProfileDeleteInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                      const CMPIResult *rslt, const CMPIObjectPath *op) {
  return Ops::remove(mi, ctx, rslt, op);
}

// Refuses every query without looking at the class, and leaves the result unclosed.
CMPIStatus Mgmt_ProfileExecQuery(CMPIInstanceMI *, const CMPIContext *, const CMPIResult *,
                                 const CMPIObjectPath *, const char *, const char *) {
  return entry::make_status(g_broker, CMPI_RC_ERR_NOT_SUPPORTED, "ExecuteQuery not supported");
}

// Releases nothing, because the instance cleanup owns the handle that methods use.
CMPIStatus Mgmt_ProfileMethodCleanup(CMPIMethodMI *, const CMPIContext *, CMPIBoolean) {
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus Mgmt_ProfileInvokeMethod(CMPIMethodMI *mi, const CMPIContext *ctx,
                                    const CMPIResult *rslt, const CMPIObjectPath *op,
                                    const char *method, const CMPIArgs *in, CMPIArgs *out) {
  return Ops::invoke(mi, ctx, rslt, op, method, in, out);
}

namespace {

// Filled by position: functions with the same signature, such as enumerate and get, can be swapped
// here without a compile error.
CMPIInstanceMIFT g_instance_ft = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "instanceMgmt_Profile",
    Mgmt_ProfileCleanup,
    Mgmt_ProfileEnumInstanceNames,
    Mgmt_ProfileEnumInstances,
    Mgmt_ProfileGetInstance,
    Mgmt_ProfileCreateInstance,
    Mgmt_ProfileModifyInstance,
    Mgmt_ProfileDeleteInstance,
    Mgmt_ProfileExecQuery,
};
// One static object serves every factory call. Its handle slot is null because the provider's
// state lives in the globals above.
CMPIInstanceMI g_instance_mi = {nullptr, &g_instance_ft};

CMPIMethodMIFT g_method_ft = {
    CMPICurrentVersion,        CMPICurrentVersion,       "methodMgmt_Profile",
    Mgmt_ProfileMethodCleanup, Mgmt_ProfileInvokeMethod,
};
CMPIMethodMI g_method_mi = {nullptr, &g_method_ft};

}  // namespace

CMPIInstanceMI *Mgmt_Profile_Create_InstanceMI(const CMPIBroker *broker, const CMPIContext *,
                                               CMPIStatus *) {
  // Set before Profile_Init, so the broker is in place before any request can arrive.
  g_broker = broker;
  Profile_Init();
  return &g_instance_mi;
}

CMPIMethodMI *Mgmt_Profile_Create_MethodMI(const CMPIBroker *broker, const CMPIContext *,
                                           CMPIStatus *) {
  g_broker = broker;
  return &g_method_mi;
}
