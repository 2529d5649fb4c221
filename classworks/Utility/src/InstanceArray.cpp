// PH_GetInstArray: all instances of any class as one CMPI array, for
// association and health code outside the class modules.  The class's
// PH_<X>_GetInstArray is found by name (the OEM class library first, then
// libClassWorks's own file, then the class-query library's provider name),
// and six classes whose enumeration is slow are kept for 180 seconds when
// the instance_cache feature is on.
//
// The cache rows are shared by the object manager's threads.  Each row has a
// mutex held while its array is cloned out or replaced, so one call never
// releases an array another is cloning; the class function itself runs
// outside the lock.

#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "InstanceArray.h"
#include "bmc/clock.h"
#include "bmc/sysroot.h"
#include "debuglog.h"

#define CACHE_LOG(fmt, ...) \
  IDBG_LINUXAPP_Runtime_DbgOut(135, "[%s:%d]" fmt, "Utility/Utility", __LINE__, ##__VA_ARGS__)

namespace {

using InstArrayFn = CMPIArray *(*)(const CMPIObjectPath *, const CMPIBroker *, const CMPIContext *,
                                   const char **);
using ClassQueryFn = int (*)(const CMPIBroker *, const CMPIObjectPath *, char *);

constexpr int kCacheSeconds = 180;
constexpr std::size_t kNameSize = 256;

struct CacheRow {
  char class_name[128];
  CMPIArray *array;
  time_t fetched;
  std::mutex lock;
};

CacheRow g_cache[] = {
    {"CIM_Sensor", nullptr, 0, {}},
    {"CIM_NumericSensor", nullptr, 0, {}},
    {"CIM_DNSSettingData", nullptr, 0, {}},
    {"CIM_DNSProtocolEndpoint", nullptr, 0, {}},
    {"CIM_DHCPProtocolEndpoint", nullptr, 0, {}},
    {"CIM_DHCPSettingData", nullptr, 0, {}},
};

// A library opened for this call, closed when the call returns.
class CallLibrary {
 public:
  explicit CallLibrary(const char *path) : handle_(dlopen(bmc::rooted(path).c_str(), RTLD_LAZY)) {}
  ~CallLibrary() {
    if (handle_) dlclose(handle_);
  }
  CallLibrary(const CallLibrary &) = delete;
  CallLibrary &operator=(const CallLibrary &) = delete;
  void *symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void *handle_;
};

CacheRow *cache_row(const char *class_name) {
  for (auto &row : g_cache)
    if (strcasecmp(row.class_name, class_name) == 0) return &row;
  return nullptr;
}

CMPIArray *clone(const CMPIArray *array) {
  return array && array->ft ? array->ft->clone(array, nullptr) : nullptr;
}

CMPIArray *cached_fetch(CacheRow &row, InstArrayFn fn, const CMPIObjectPath *op,
                        const CMPIBroker *b, const CMPIContext *ctx, const char **props) {
  {
    std::lock_guard guard(row.lock);
    if (row.array && bmc_time() - row.fetched < kCacheSeconds) {
      CACHE_LOG("\n %s Cached \n", row.class_name);
      return clone(row.array);
    }
  }
  CACHE_LOG("\n %s Fetching New \n", row.class_name);
  CMPIArray *fresh = fn(op, b, ctx, props);
  if (!fresh) return nullptr;
  CMPIArray *kept = clone(fresh);
  if (kept) {
    std::lock_guard guard(row.lock);
    if (row.array) row.array->ft->release(row.array);
    row.array = kept;
    row.fetched = bmc_time();
  }
  return fresh;
}

}  // namespace

CMPIArray *PH_GetInstArray(const CMPIObjectPath *op, const CMPIBroker *b, const CMPIContext *ctx,
                           const char **props) {
  try {
    if (!op || !op->ft) return nullptr;
    CMPIString *cls = op->ft->getClassName(op, nullptr);
    const char *class_name = cls && cls->ft ? cls->ft->getCharPtr(cls, nullptr) : nullptr;
    if (!class_name || std::strlen(class_name) < 4) return nullptr;
    const char *name = class_name + 4;

    char symbol[kNameSize] = {};
    CallLibrary oem("/usr/local/lib/libOEMClassWorks.so");
    std::snprintf(symbol, sizeof symbol, "PH_OEM_%s_GetInstArray", name);
    if (auto fn = reinterpret_cast<InstArrayFn>(oem.symbol(symbol))) return fn(op, b, ctx, props);

    CallLibrary self("/usr/local/lib/libClassWorks.so");
    if (!self) return nullptr;
    std::snprintf(symbol, sizeof symbol, "PH_%s_GetInstArray", name);
    auto fn = reinterpret_cast<InstArrayFn>(self.symbol(symbol));
    if (!fn) {
      CallLibrary query("/usr/local/lib/libclassquery.so");
      auto map =
          reinterpret_cast<ClassQueryFn>(query.symbol("vyr_get_classname_for_arbitrary_prefix"));
      char provider[kNameSize] = {};
      if (!map || map(b, op, provider) != 0 || provider[0] == '\0') return nullptr;
      provider[kNameSize - 1] = '\0';
      std::snprintf(symbol, sizeof symbol, "PH_%s_GetInstArray", provider);
      fn = reinterpret_cast<InstArrayFn>(self.symbol(symbol));
      if (!fn) return nullptr;
    }
    CacheRow *row = cw::core_features().instance_cache == 1 ? cache_row(class_name) : nullptr;
    return row ? cached_fetch(*row, fn, op, b, ctx, props) : fn(op, b, ctx, props);
  } catch (...) {
    return nullptr;
  }
}
