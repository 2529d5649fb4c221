// What the indication classes share: the four keys of a class scoped to
// the BMC, the checks a create makes of the request's path and of the new
// instance, reading a text property, answering the path of what a create
// made, and the statuses, among them that of a destination where the BMC
// may not send alerts.

#ifndef INDICATIONS_INDICATIONS_H
#define INDICATIONS_INDICATIONS_H

#include <optional>
#include <string>
#include <string_view>

#include "ClassModule.h"
#include "IndicationRecords.h"
#include "alertdest.h"

namespace ind {

constexpr const char *kScopingClass = "CIM_SPComputerSystem";

constexpr int kScopedKeyCount = 4;

// The string values of the four keys of a path, in key-list order, or
// nothing (with the status of the key check) when they are not all there.
struct KeyValues {
  CMPIString *values[kScopedKeyCount] = {};
};
std::optional<KeyValues> scoped_keys(const CMPIBroker *b, const CMPIObjectPath *op);

// Whether every key of the path has a name and a value, the scoping keys
// name the BMC and CreationClassName is cim_class; the Name is free.
bool constant_keys_valid(const CMPIObjectPath *op, const char *cim_class);

// The text of a string property of an instance; nothing when the instance
// has no such property or it holds no text.
std::optional<std::string> text_property(const CMPIInstance *inst, const char *name);

// Whether the Name key of the path, when it has one, names the new
// instance (a create must not answer a path to another instance).
bool path_names(const CMPIObjectPath *op, const std::string &name);

// The BMC's system name, or nothing when it cannot be read.
std::optional<std::string> system_name();

// Writes the four keys of a BMC-scoped record.
template <class R>
void set_scoped_keys(R &r, const char *cim_class, const std::string &system, const char *name) {
  cw::copy_text(r.SystemCreationClassName, kScopingClass);
  cw::copy_text(r.CreationClassName, cim_class);
  cw::copy_text(r.SystemName, system.c_str());
  cw::copy_text(r.Name, name);
}

// Returns the path of the instance a create made, named as its class's
// enumerations name it, through the result (the entry library adds the
// request's path after it).
template <const auto &S>
void return_created(const CMPIBroker *b, const CMPIObjectPath *op, const CMPIResult *result,
                    const std::string &name) {
  using R = typename cw::Family<S>::R;
  std::optional<std::string> system = system_name();
  if (!result || !system) return;
  R record{};
  set_scoped_keys(record, S.cim_class, *system, name.c_str());
  CMPIStatus st{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path = cw::Family<S>::make_path(b, nullptr, op, &record, &st);
  if (path) result->ft->returnObjectPath(result, path);
}

inline CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }
using cw::failed;
inline CMPIStatus invalid(const CMPIBroker *b, const char *message) {
  return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);
}

// The answer to a create or modify whose destination the alert policy
// (alertdest.h) does not take, logged with the destination's name: a
// refusal is `refused_rc` with its reason (the rule, and the setting and
// file where one decides), since the client cannot tell otherwise why a
// well-formed destination is refused; when the BMC's own addresses cannot
// be read, the operation's failure message.
CMPIStatus not_taken(const CMPIBroker *b, std::string_view name, const alertdest::Verdict &v,
                     CMPIrc refused_rc, const char *failure);

// The refusal of a create whose path names another instance than the new
// one.
constexpr const char *kNameMismatch =
    "Invalid key properties : 'Name' of the object path differs from the new instance's Name";

// Frees a caller's record array and sets its count to 0; -1, the result of
// every record source that failed.
template <class R>
int drop_records(R **array, int *count) {
  if (array) {
    std::free(*array);
    *array = nullptr;
  }
  if (count) *count = 0;
  return -1;
}

// Appends one record to a caller's array, as the record builders do: a NULL
// argument, records without an array or an array without records drops the
// array and fails; so does a failed allocation.
template <class R>
R *append_record(R **array, int *count) {
  bool consistent = array && count && (*array == nullptr) == (*count <= 0);
  R *fresh = consistent ? cw::append_records(array, count, 1) : nullptr;
  if (!fresh) {
    drop_records(array, count);
    return nullptr;
  }
  return fresh;
}

}  // namespace ind

#endif  // INDICATIONS_INDICATIONS_H
