// Request dispatch shared by the two entry libraries (see Dispatch.h).

#include "Dispatch.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bmc/sysroot.h"

namespace entry {

namespace {

// The Op value is used directly as the index here, so the order of these entries must match the
// order of the Op enumerators.
constexpr const char *kOpNames[] = {"EIN", "EI", "GI", "CI", "MI", "DI", "IM"};
// Size in bytes of each symbol buffer, terminator included. symbol_name clears this many bytes, so
// a caller's buffer must be at least this big.
constexpr std::size_t kSymbolSize = 256;

using EnumNamesFn = void (*)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                             const CMPIResult *, CMPIStatus *);
using EnumFn = void (*)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                        const char **, const CMPIResult *, CMPIStatus *);
using CreateFn = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *);
using ModifyFn = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIInstance *, const char **,
                                const CMPIResult *);
using DeleteFn = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIResult *);
using InvokeFn = CMPIStatus (*)(const CMPIBroker *, CMPIMethodMI *, const CMPIContext *,
                                const CMPIObjectPath *, const char *, const CMPIArgs *,
                                const CMPIResult *, CMPIArgs *);
using ClassQueryFn = int (*)(const CMPIBroker *, const CMPIObjectPath *, char *);

// A library opened for one request and closed when the request is done.
class RequestLibrary {
 public:
  // RTLD_LAZY leaves function references unresolved until their first call. A failed open leaves a
  // null handle, which the other members accept.
  explicit RequestLibrary(const char *path)
      : handle_(dlopen(bmc::rooted(path).c_str(), RTLD_LAZY)) {}
  ~RequestLibrary() {
    if (handle_) dlclose(handle_);
  }
  // A copy would hold the same handle and dlclose it a second time, so copying is disabled.
  RequestLibrary(const RequestLibrary &) = delete;
  RequestLibrary &operator=(const RequestLibrary &) = delete;
  // Gives null for a failed open as well as for a missing symbol, so one null check by the caller
  // covers both.
  void *symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void *handle_;
};

void close_result(const CMPIResult *result) {
  if (result && result->ft) result->ft->returnDone(result);
}

}  // namespace

// Skips the first four characters without looking at them: "ABC_Fan" gives "Fan". A name of
// exactly four characters gives an empty string, not null; a shorter or null name gives null.
const char *class_suffix(const char *class_name) {
  if (!class_name || std::strlen(class_name) < 4) return nullptr;
  return class_name + 4;
}

// Joins prefix, operation code and name: "PH_OEM_", "GI" and "Fan" make "PH_OEM_GI_Fan".
bool symbol_name(const char *prefix, Op op, const char *name, char *buffer) {
  std::memset(buffer, 0, kSymbolSize);
  int n =
      std::snprintf(buffer, kSymbolSize, "%s%s_%s", prefix, kOpNames[static_cast<int>(op)], name);
  // snprintf returns the length it wanted to write, so a result of 256 or more means the symbol
  // was cut off. Such a name is refused rather than looked up; 255 characters is the longest that
  // passes.
  return n > 0 && static_cast<std::size_t>(n) < kSymbolSize;
}

const char *class_name_of(const CMPIObjectPath *path) {
  if (!path || !path->ft) return nullptr;
  CMPIString *name = path->ft->getClassName(path, nullptr);
  return name && name->ft ? name->ft->getCharPtr(name, nullptr) : nullptr;
}

// Without a broker or a message the status still carries rc, with a null message string.
CMPIStatus make_status(const CMPIBroker *broker, CMPIrc rc, const char *message) {
  CMPIString *msg =
      (broker && message) ? broker->eft->newString(broker, message, nullptr) : nullptr;
  return CMPIStatus{rc, msg};
}

// The operation alone selects the signature that the untyped pointer is cast to. Nothing checks
// this at run time, so function must be non-null and exported with exactly that signature.
CMPIStatus call_operation(void *function, const CMPIBroker *broker, const Request &r) {
  // The enumerate and get functions return void and report through this status, so it starts as OK
  // in case they leave it untouched.
  CMPIStatus st{CMPI_RC_OK, nullptr};
  switch (r.op) {
    case Op::kEnumerateNames:
      reinterpret_cast<EnumNamesFn>(function)(broker, r.context, r.path, r.result, &st);
      return st;
    case Op::kEnumerate:
    case Op::kGet:
      reinterpret_cast<EnumFn>(function)(broker, r.context, r.path, r.properties, r.result, &st);
      return st;
    case Op::kCreate:
      return reinterpret_cast<CreateFn>(function)(broker, r.instance_mi, r.context, r.path,
                                                  r.instance, r.result);
    case Op::kModify:
      return reinterpret_cast<ModifyFn>(function)(broker, r.instance_mi, r.context, r.path,
                                                  r.instance, r.properties, r.result);
    case Op::kDelete:
      return reinterpret_cast<DeleteFn>(function)(broker, r.instance_mi, r.context, r.path,
                                                  r.result);
    case Op::kInvoke:
      return reinterpret_cast<InvokeFn>(function)(broker, r.method_mi, r.context, r.path, r.method,
                                                  r.in, r.result, r.out);
  }
  return st;
}

namespace {

// Closes the result after a call of the class library's own function.
void finish(const Policy &policy, const Request &r, const CMPIStatus &st) {
  // On an error the result is left unclosed here and the status goes back to the caller as it is.
  if (st.rc != CMPI_RC_OK) return;
  switch (r.op) {
    case Op::kEnumerateNames:
    case Op::kEnumerate:
    case Op::kGet:
    case Op::kDelete:
      close_result(r.result);
      break;
    case Op::kCreate:
      // The object path has to be delivered before returnDone, which ends the result.
      if (policy.create_returns_path && r.result) r.result->ft->returnObjectPath(r.result, r.path);
      close_result(r.result);
      break;
    case Op::kModify:
      if (policy.modify_closes_result) close_result(r.result);
      break;
    case Op::kInvoke:
      break;  // a method function closes its own result
  }
}

}  // namespace

// Derives a symbol from the request's class name, looks it up in the library, calls it and closes
// the result as the policy says. The library stays owned by the caller. Failures before the call
// come back as a status with a message, and the result is not touched.
CMPIStatus dispatch(const CMPIBroker *broker, void *library, const Policy &policy,
                    const Request &r) {
  const char *class_name = class_name_of(r.path);
  if (!class_name)
    return make_status(broker, CMPI_RC_ERR_FAILED, "Unable to retrieve classname from object path");
  if (!library) {
    // The policy chooses the answer for each operation when there is no library, so its table
    // needs an entry for each Op value, in enumerator order.
    const auto &answer = policy.no_library[static_cast<int>(r.op)];
    return make_status(broker, answer.rc, answer.message);
  }
  char symbol[kSymbolSize];
  const char *suffix = class_suffix(class_name);
  if (!suffix || !symbol_name(policy.prefix, r.op, suffix, symbol))
    return make_status(broker, CMPI_RC_ERR_FAILED, "Unable to load the function");

  void *function = dlsym(library, symbol);
  // The direct name is tried first; only a miss opens the query library, which maps the object
  // path to the name used in the symbol. The function itself is still looked up in the caller's
  // library. The mapped name sits in a local buffer, and the query library is closed when this
  // block ends, before the call.
  if (!function) {
    RequestLibrary query("/usr/local/lib/libclassquery.so");
    auto map =
        reinterpret_cast<ClassQueryFn>(query.symbol("vyr_get_classname_for_arbitrary_prefix"));
    if (!map) return make_status(broker, CMPI_RC_ERR_FAILED, "Unable to open VYR library");
    char provider[kSymbolSize] = {};
    if (map(broker, r.path, provider) != 0 || provider[0] == '\0')
      return make_status(broker, CMPI_RC_ERR_FAILED, "Unable to retrieve instances from provider");
    // Guarantees a terminator in the last byte, since symbol_name reads the buffer as a string.
    provider[kSymbolSize - 1] = '\0';
    // The mapped name is used whole, without the four-character skip applied to the class name.
    if (!symbol_name(policy.prefix, r.op, provider, symbol) || !(function = dlsym(library, symbol)))
      return make_status(broker, CMPI_RC_ERR_FAILED,
                         "Unable to load function for class with arbitrary CIM Prefix");
  }
  CMPIStatus st = call_operation(function, broker, r);
  finish(policy, r, st);
  return st;
}

// Gives the OEM library the first chance at a request. When answered is false the returned status
// is OK but means nothing happened, so the caller must test the flag, not the status, before going
// on to another library.
CMPIStatus try_oem_first(const CMPIBroker *broker, const Request &r, bool *answered) {
  *answered = false;
  RequestLibrary oem("/usr/local/lib/libOEMClassWorks.so");
  if (!oem) return CMPIStatus{CMPI_RC_OK, nullptr};
  // A null class name needs no check of its own, because class_suffix passes it on as null.
  const char *suffix = class_suffix(class_name_of(r.path));
  char symbol[kSymbolSize];
  if (!suffix || !symbol_name("PH_OEM_", r.op, suffix, symbol))
    return CMPIStatus{CMPI_RC_OK, nullptr};
  void *function = oem.symbol(symbol);
  if (!function) return CMPIStatus{CMPI_RC_OK, nullptr};
  CMPIStatus st = call_operation(function, broker, r);
  // This code counts as declining the request, so the result stays open for whoever handles it
  // next. Any other status, errors included, is taken as the final answer.
  if (st.rc == CMPI_RC_ERR_NOT_SUPPORTED) return CMPIStatus{CMPI_RC_OK, nullptr};
  // Runs while the OEM library is still loaded; its destructor closes it on return.
  close_result(r.result);
  *answered = true;
  return st;
}

}  // namespace entry
