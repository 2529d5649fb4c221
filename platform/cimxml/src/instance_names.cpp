// Completing instance names from registered key properties (see
// instance_names.h).

#include "instance_names.h"

#include <cmpimacs.h>

#include <string>

namespace cimxml {

void complete_keys(CMPIObjectPath* path, const CMPIInstance* instance,
                   const om::Registry& registry) {
  CMPIString* cls = CMGetClassName(path, nullptr);
  const char* name = cls ? CMGetCharPtr(cls) : nullptr;
  if (!name) return;
  for (const std::string& key : registry.key_names(name)) {
    // The notFound bit marks a key the path does not carry, so a key that is already there is
    // skipped before the instance is read.
    if (!(CMGetKey(path, key.c_str(), nullptr).state & CMPI_notFound)) continue;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData value = CMGetProperty(instance, key.c_str(), &rc);
    // An unreadable or null property adds no key and raises no error, so the path may still lack
    // keys on return.
    if (rc.rc != CMPI_RC_OK || (value.state & CMPI_nullValue)) continue;
    CMAddKey(path, key.c_str(), &value.value, value.type);
  }
}

CMPIObjectPath* instance_name(const CMPIInstance* instance, std::string_view ns,
                              const om::Registry& registry) {
  CMPIObjectPath* path = CMGetObjectPath(instance, nullptr);
  if (!path) return nullptr;
  CMPIString* own = CMGetNameSpace(path, nullptr);
  const char* own_ns = own ? CMGetCharPtr(own) : nullptr;
  // An empty namespace counts as none. The std::string copy supplies the terminating NUL that a
  // string_view does not promise.
  if (!own_ns || !*own_ns) CMSetNameSpace(path, std::string(ns).c_str());
  complete_keys(path, instance, registry);
  return path;
}

}  // namespace cimxml
