// Naming instances for the client.
//
// Class modules build an instance on a key-less path and set its keys as
// properties, so the path a provider hands back may not name the instance.
// The registration table knows each class's key properties; the front adds
// those the path lacks from the instance's properties of the same names.
#ifndef CIMXML_SRC_INSTANCE_NAMES_H
#define CIMXML_SRC_INSTANCE_NAMES_H

#include <cmpift.h>

#include <string_view>

#include "om/registry.h"

namespace cimxml {

// Adds to `path` every registered key of its class that it lacks and that
// `instance` has as a non-null property.  Keys already in the path stay.
void complete_keys(CMPIObjectPath* path, const CMPIInstance* instance,
                   const om::Registry& registry);

// The instance's name: a copy of its path (in the current scope) with the
// request's namespace when it names none, completed by complete_keys.
CMPIObjectPath* instance_name(const CMPIInstance* instance, std::string_view ns,
                              const om::Registry& registry);

}  // namespace cimxml

#endif  // CIMXML_SRC_INSTANCE_NAMES_H
