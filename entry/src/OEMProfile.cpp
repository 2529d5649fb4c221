// libcmpiMgmt_OEMProfile: the CMPI instance and method provider of the OEM
// classes.  Every request goes to the OEM class library, kept open from the
// instance factory to the instance cleanup, under the names PH_OEM_<op>_<X>.

#include <dlfcn.h>

#include <cstring>

#include "Dispatch.h"
#include "OEMProfile.h"
#include "bmc/sysroot.h"

namespace {

// Adapts the CMPI instance and method function tables to the shared dispatcher, so that instance
// and method calls become an entry::Request run against one dlopen handle. The instance factory
// stores the broker and opens the library, the MI functions pass through Ops to run, and the
// instance cleanup closes the handle. Broker and handle are plain globals shared by both
// providers, so method calls rely on the instance factory having run. Queries take a path of their
// own, because Op has no entry for them: they look up their symbol and close the result here.
const CMPIBroker *g_broker = nullptr;
void *g_oem_class_works = nullptr;

// The answers are matched to Op by position alone, so reordering the enum or these rows changes
// what a client is told: kCreate has the value 3 and picks the fourth row, the only NOT_SUPPORTED
// one here.
constexpr entry::Policy kPolicy{
    "PH_OEM_",
    {
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_NOT_SUPPORTED, "Create Instance not supported"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
        {CMPI_RC_ERR_FAILED, "Unable to load the function"},
    },
    /*create_returns_path=*/false,
    /*modify_closes_result=*/false,
};

// Both globals are read at call time, so a request that comes after the cleanup hands dispatch a
// null library and not a stale handle.
CMPIStatus run(const entry::Request &request) {
  return entry::dispatch(g_broker, g_oem_class_works, kPolicy, request);
}

using Ops = entry::Operations<run, run>;

using ExecQueryFn = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                   const CMPIObjectPath *, const char *, const char *,
                                   const CMPIResult *);

}  // namespace

void OEMProfile_Init(void) {
  // A failed open is not reported here: the handle stays null and the requests answer for it.
  // RTLD_LAZY puts off resolving the library's function references until they are first called.
  g_oem_class_works = dlopen(bmc::rooted("/usr/local/lib/libOEMClassWorks.so").c_str(), RTLD_LAZY);
}

CMPIStatus Mgmt_OEMProfileCleanup(CMPIInstanceMI *, const CMPIContext *, CMPIBoolean) {
  if (g_oem_class_works) {
    dlclose(g_oem_class_works);
    // A null handle keeps a second cleanup from closing the library twice, and it is what the
    // query path tests before its lookup.
    g_oem_class_works = nullptr;
  }
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus Mgmt_OEMProfileEnumInstanceNames(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                            const CMPIResult *rslt, const CMPIObjectPath *op) {
  return Ops::enumerate_names(mi, ctx, rslt, op);
}

CMPIStatus Mgmt_OEMProfileEnumInstances(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                        const CMPIResult *rslt, const CMPIObjectPath *op,
                                        const char **properties) {
  return Ops::enumerate(mi, ctx, rslt, op, properties);
}

CMPIStatus Mgmt_OEMProfileGetInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                      const CMPIResult *rslt, const CMPIObjectPath *op,
                                      const char **properties) {
  return Ops::get(mi, ctx, rslt, op, properties);
}

CMPIStatus Mgmt_OEMProfileCreateInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                         const CMPIResult *rslt, const CMPIObjectPath *op,
                                         const CMPIInstance *inst) {
  return Ops::create(mi, ctx, rslt, op, inst);
}

CMPIStatus Mgmt_OEMProfileModifyInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                         const CMPIResult *rslt, const CMPIObjectPath *op,
                                         const CMPIInstance *inst, const char **properties) {
  return Ops::modify(mi, ctx, rslt, op, inst, properties);
}

CMPIStatus Mgmt_OEMProfileDeleteInstance(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                         const CMPIResult *rslt, const CMPIObjectPath *op) {
  return Ops::remove(mi, ctx, rslt, op);
}

CMPIStatus Mgmt_OEMProfileExecQuery(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                    const CMPIResult *rslt, const CMPIObjectPath *op,
                                    const char *query, const char *lang) {
  const char *class_name = entry::class_name_of(op);
  if (!class_name)
    return entry::make_status(g_broker, CMPI_RC_ERR_FAILED,
                              "Unable to retrieve classname from object path");
  // The name is cut after its first underscore, not at a fixed position: ABC_Fan_Unit gives
  // Fan_Unit and so PH_OEM_EQ_Fan_Unit.
  const char *underscore = std::strchr(class_name, '_');
  char symbol[256];
  // A name without an underscore gives -1. Otherwise n is the length the full name needs, so 256
  // or more means it was cut; the prefix takes 10 characters, which leaves room for 245.
  int n = underscore ? std::snprintf(symbol, sizeof symbol, "PH_OEM_EQ_%s", underscore + 1) : -1;
  // The handle is tested first because dlsym may take a null handle as a search of the global
  // scope. The test of n keeps an unset or truncated symbol out of the lookup.
  auto fn = (g_oem_class_works && n > 0 && n < static_cast<int>(sizeof symbol))
                ? reinterpret_cast<ExecQueryFn>(dlsym(g_oem_class_works, symbol))
                : nullptr;
  if (!fn)
    return entry::make_status(g_broker, CMPI_RC_ERR_NOT_SUPPORTED, "Execute Query not supported");
  // The library function takes the broker first and the result last, unlike the MI function, which
  // has the result before the object path.
  CMPIStatus st = fn(g_broker, mi, ctx, op, query, lang, rslt);
  // This call bypasses dispatch, so the result is closed here, and only on success; an error
  // status goes back with the result left open.
  if (st.rc == CMPI_RC_OK && rslt) rslt->ft->returnDone(rslt);
  return st;
}

// Nothing is released, since the library handle belongs to the instance provider's cleanup.
CMPIStatus Mgmt_OEMProfileMethodCleanup(CMPIMethodMI *, const CMPIContext *, CMPIBoolean) {
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus Mgmt_OEMProfileInvokeMethod(CMPIMethodMI *mi, const CMPIContext *ctx,
                                       const CMPIResult *rslt, const CMPIObjectPath *op,
                                       const char *method, const CMPIArgs *in, CMPIArgs *out) {
  return Ops::invoke(mi, ctx, rslt, op, method, in, out);
}

namespace {

// The slots are filled by position. Enumerate and get have the same signature, as do
// enumerate-names and delete, so swapping either pair would still compile.
CMPIInstanceMIFT g_instance_ft = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "instanceMgmt_OEMProfile",
    Mgmt_OEMProfileCleanup,
    Mgmt_OEMProfileEnumInstanceNames,
    Mgmt_OEMProfileEnumInstances,
    Mgmt_OEMProfileGetInstance,
    Mgmt_OEMProfileCreateInstance,
    Mgmt_OEMProfileModifyInstance,
    Mgmt_OEMProfileDeleteInstance,
    Mgmt_OEMProfileExecQuery,
};
CMPIInstanceMI g_instance_mi = {nullptr, &g_instance_ft};

CMPIMethodMIFT g_method_ft = {
    CMPICurrentVersion,           CMPICurrentVersion,          "methodMgmt_OEMProfile",
    Mgmt_OEMProfileMethodCleanup, Mgmt_OEMProfileInvokeMethod,
};
CMPIMethodMI g_method_mi = {nullptr, &g_method_ft};

}  // namespace

CMPIInstanceMI *Mgmt_OEMProfile_Create_InstanceMI(const CMPIBroker *broker, const CMPIContext *,
                                                  CMPIStatus *) {
  g_broker = broker;
  OEMProfile_Init();
  return &g_instance_mi;
}

// Opens no library: it only stores the broker and returns the static table.
CMPIMethodMI *Mgmt_OEMProfile_Create_MethodMI(const CMPIBroker *broker, const CMPIContext *,
                                              CMPIStatus *) {
  g_broker = broker;
  return &g_method_mi;
}
