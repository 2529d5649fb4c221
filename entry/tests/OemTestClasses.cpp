// An OEM class library for the entry-library tests: every operation of
// class TestElement under its PH_OEM_ name.  The status each one answers is
// taken from the environment variable OEM_TEST_RC (default 0), so a test
// can walk the OEM-first paths (0, 1 and 7) without rebuilding.

#include <cmpimacs.h>

#include <cstdlib>

// C linkage keeps the plain PH_OEM_ names, so they can be found by dlsym, and the visibility
// attribute exports them even when the build hides symbols by default.
#define OEM_API extern "C" __attribute__((visibility("default")))

namespace {

// The environment is read on every call, so a test can change the answer while the library stays
// loaded. Text that is not a number counts as 0, which is success. Only a non-zero status carries
// a message.
CMPIStatus answer(const CMPIBroker *b) {
  const char *env = std::getenv("OEM_TEST_RC");
  CMPIrc rc = static_cast<CMPIrc>(env ? std::atoi(env) : 0);
  return CMPIStatus{rc, rc == CMPI_RC_OK ? nullptr : CMNewString(b, "oem answer", nullptr)};
}

// Takes only the namespace from the request. Class and key are fixed, so the path is the same even
// if the request named a CIM_ class.
CMPIObjectPath *oem_path(const CMPIBroker *b, const CMPIObjectPath *op) {
  CMPIString *ns = CMGetNameSpace(op, nullptr);
  CMPIObjectPath *p = CMNewObjectPath(b, CMGetCharPtr(ns), "OEM_TestElement", nullptr);
  CMAddKey(p, "InstanceID", "oem:0", CMPI_chars);
  return p;
}

}  // namespace

OEM_API void PH_OEM_EIN_TestElement(const CMPIBroker *b, const CMPIContext *,
                                    const CMPIObjectPath *op, const CMPIResult *r, CMPIStatus *st) {
  *st = answer(b);
  // The function returns nothing; its outcome travels through st, and a path is written only on
  // success. Closing the result is left to the caller.
  if (st->rc == CMPI_RC_OK) CMReturnObjectPath(r, oem_path(b, op));
}

OEM_API void PH_OEM_EI_TestElement(const CMPIBroker *b, const CMPIContext *,
                                   const CMPIObjectPath *op, const char **, const CMPIResult *r,
                                   CMPIStatus *st) {
  *st = answer(b);
  // On a failure nothing may be written to the result, only the status.
  if (st->rc != CMPI_RC_OK) return;
  CMPIInstance *i = CMNewInstance(b, oem_path(b, op), nullptr);
  // The key is set as a property as well, so the value can be read from the instance and not only
  // from its path.
  CMSetProperty(i, "InstanceID", "oem:0", CMPI_chars);
  CMReturnInstance(r, i);
}

OEM_API void PH_OEM_GI_TestElement(const CMPIBroker *b, const CMPIContext *c,
                                   const CMPIObjectPath *op, const char **pl, const CMPIResult *r,
                                   CMPIStatus *st) {
  // The requested key is not compared, so any path gets the one instance oem:0.
  PH_OEM_EI_TestElement(b, c, op, pl, r, st);
}

// Writes nothing to the result, which is why the tests expect no object path after an OEM create.
OEM_API CMPIStatus PH_OEM_CI_TestElement(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                         const CMPIObjectPath *, const CMPIInstance *,
                                         const CMPIResult *) {
  return answer(b);
}

OEM_API CMPIStatus PH_OEM_MI_TestElement(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                         const CMPIObjectPath *, const CMPIInstance *,
                                         const char **, const CMPIResult *) {
  return answer(b);
}

OEM_API CMPIStatus PH_OEM_DI_TestElement(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                         const CMPIObjectPath *, const CMPIResult *) {
  return answer(b);
}

OEM_API CMPIStatus PH_OEM_IM_TestElement(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                                         const CMPIObjectPath *, const char *, const CMPIArgs *,
                                         const CMPIResult *r, CMPIArgs *) {
  CMPIStatus st = answer(b);
  // With status 7 the entry library may pass the call on, so the result must stay untouched or the
  // caller would get two return values. Any other status, a failure included, also delivers the
  // method's return value 0.
  if (st.rc != CMPI_RC_ERR_NOT_SUPPORTED) {
    CMPIUint32 rv = 0;
    CMReturnData(r, &rv, CMPI_uint32);
  }
  return st;
}

// Success here means a query with no rows: no instance is written, only the status returned.
OEM_API CMPIStatus PH_OEM_EQ_TestElement(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                         const CMPIObjectPath *, const char *, const char *,
                                         const CMPIResult *) {
  return answer(b);
}

// An OEM instance array for CIM_Sensor, counting its calls: OEM classes
// bypass the instance cache.
static int g_oem_sensor_calls = 0;

OEM_API CMPIArray *PH_OEM_Sensor_GetInstArray(const CMPIObjectPath *, const CMPIBroker *b,
                                              const CMPIContext *, const char **) {
  // Counted on entry and never reset here, so a caller that wants the calls of one step has to
  // compare two readings.
  ++g_oem_sensor_calls;
  // An empty array, not null: the call succeeds and reports no instances.
  return CMNewArray(b, 0, CMPI_instance, nullptr);
}

// The counter is private to this file, so this exported function is the way for a test to read it.
OEM_API int cwoemtest_sensor_calls(void) { return g_oem_sensor_calls; }
