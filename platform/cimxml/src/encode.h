// Rendering CMPI objects and values as DSP0201 elements.
//
// Every CMPI value type that has a DSP0201 form is written; values of the
// broker-only types (pointers, args, enumerations, filters) have none and
// are left out.  A null value is an element without content.  References
// are VALUE.REFERENCE with a LOCALINSTANCEPATH (INSTANCEPATH when the path
// names a host, INSTANCENAME when it has no namespace); embedded instances
// are string values marked EmbeddedObject="instance" whose text is the
// INSTANCE element.
#ifndef CIMXML_SRC_ENCODE_H
#define CIMXML_SRC_ENCODE_H

#include <cmpift.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cimxml/xml_writer.h"

namespace cimxml {

// A PropertyList parameter: nullopt for "all properties".
using PropertyList = std::optional<std::vector<std::string>>;

// <LOCALNAMESPACEPATH><NAMESPACE NAME=.../>...</LOCALNAMESPACEPATH>
void write_namespace_path(Writer& w, std::string_view name_space);
// <INSTANCENAME CLASSNAME=...><KEYBINDING ...>...</INSTANCENAME>
void write_instance_name(Writer& w, const CMPIObjectPath* path);
// <INSTANCE CLASSNAME=...> with the properties `properties` lets through.
void write_instance(Writer& w, const CMPIInstance* instance, const PropertyList& properties);
// <INSTANCEPATH> of a path: the host it names, else `host`, and its
// namespace, else `name_space`.
void write_full_instance_path(Writer& w, const CMPIObjectPath* path, std::string_view host,
                              std::string_view name_space);
// <VALUE.REFERENCE>...</VALUE.REFERENCE>
void write_reference(Writer& w, const CMPIObjectPath* path);
// <RETURNVALUE PARAMTYPE=...>; nothing for a type without a DSP0201 form.
void write_return_value(Writer& w, const CMPIData& data);
// <PARAMVALUE NAME=... PARAMTYPE=...>; nothing for a type without a form.
void write_param_value(Writer& w, std::string_view name, const CMPIData& data);
// <ERROR CODE=... DESCRIPTION=.../> (no DESCRIPTION when the text is empty).
void write_error(Writer& w, CMPIrc rc, std::string_view description);

// True when the property list lets `name` through.
bool listed(const PropertyList& properties, std::string_view name);

}  // namespace cimxml

#endif  // CIMXML_SRC_ENCODE_H
