/*
 * Request dispatch shared by the two provider entry libraries.
 *
 * Each instance or method request names a class; the class's operation
 * function is found by a symbol name built from that class name (its fifth
 * character on) and a fixed pattern, in the class library the entry library
 * serves (libClassWorks, or libOEMClassWorks for the OEM entry library).  A
 * class whose function is missing is mapped to a provider name by the
 * class-query library, opened for the request.  After the call the entry
 * library closes the result as its policy says.
 */
#ifndef ENTRY_DISPATCH_H
#define ENTRY_DISPATCH_H

#include <cmpift.h>

namespace entry {

enum class Op { kEnumerateNames, kEnumerate, kGet, kCreate, kModify, kDelete, kInvoke };

// One request, as the object manager handed it in.
struct Request {
  Op op;
  const CMPIContext *context;
  const CMPIResult *result;
  const CMPIObjectPath *path;
  const char **properties = nullptr;
  const CMPIInstance *instance = nullptr;
  const char *method = nullptr;
  const CMPIArgs *in = nullptr;
  CMPIArgs *out = nullptr;
  CMPIInstanceMI *instance_mi = nullptr;
  CMPIMethodMI *method_mi = nullptr;
};

// What an entry library does around the call.
struct Policy {
  const char *prefix;  // "PH_" or "PH_OEM_"
  struct Answer {
    CMPIrc rc;
    const char *message;
  } no_library[7];  // by Op, when the class library is not open
  bool create_returns_path;
  bool modify_closes_result;
};

// The symbol-name part of a class name: its fifth character on; nullptr when
// the name is shorter than four characters.
const char *class_suffix(const char *class_name);

// "<prefix><op>_<name>" into buffer (256 bytes); false when it does not fit.
bool symbol_name(const char *prefix, Op op, const char *name, char *buffer);

// The request's class name (none: nullptr).
const char *class_name_of(const CMPIObjectPath *path);

CMPIStatus make_status(const CMPIBroker *broker, CMPIrc rc, const char *message);

// Calls an operation function found by name with the request's arguments in
// the family's argument order, and returns its status.
CMPIStatus call_operation(void *function, const CMPIBroker *broker, const Request &request);

// Finds and runs the request's operation in library (may be nullptr), with
// the class-query fallback, and closes the result as policy says.
CMPIStatus dispatch(const CMPIBroker *broker, void *library, const Policy &policy,
                    const Request &request);

// Tries the OEM class library first (create, modify, delete, invoke): when it
// has the operation and answers anything but status 7, the result is closed
// with returnDone, *answered is set and its status returned.
CMPIStatus try_oem_first(const CMPIBroker *broker, const Request &request, bool *answered);

// The MI functions of an entry library, each turning its CMPI arguments into
// a Request: Read runs enumerations and gets, Write runs create, modify,
// delete and invoke.  Each library exports its own named functions as
// one-line forwards to these.
template <CMPIStatus (*Read)(const Request &), CMPIStatus (*Write)(const Request &)>
struct Operations {
  static CMPIStatus enumerate_names(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                    const CMPIResult *rslt, const CMPIObjectPath *op) {
    Request r{Op::kEnumerateNames, ctx, rslt, op};
    r.instance_mi = mi;
    return Read(r);
  }
  static CMPIStatus enumerate(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                              const CMPIObjectPath *op, const char **properties) {
    Request r{Op::kEnumerate, ctx, rslt, op, properties};
    r.instance_mi = mi;
    return Read(r);
  }
  static CMPIStatus get(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                        const CMPIObjectPath *op, const char **properties) {
    Request r{Op::kGet, ctx, rslt, op, properties};
    r.instance_mi = mi;
    return Read(r);
  }
  static CMPIStatus create(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                           const CMPIObjectPath *op, const CMPIInstance *inst) {
    Request r{Op::kCreate, ctx, rslt, op, nullptr, inst};
    r.instance_mi = mi;
    return Write(r);
  }
  static CMPIStatus modify(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                           const CMPIObjectPath *op, const CMPIInstance *inst,
                           const char **properties) {
    Request r{Op::kModify, ctx, rslt, op, properties, inst};
    r.instance_mi = mi;
    return Write(r);
  }
  static CMPIStatus remove(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                           const CMPIObjectPath *op) {
    Request r{Op::kDelete, ctx, rslt, op};
    r.instance_mi = mi;
    return Write(r);
  }
  static CMPIStatus invoke(CMPIMethodMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                           const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                           CMPIArgs *out) {
    Request r{Op::kInvoke, ctx, rslt, op};
    r.method = method;
    r.in = in;
    r.out = out;
    r.method_mi = mi;
    return Write(r);
  }
};

}  // namespace entry

#endif  // ENTRY_DISPATCH_H
