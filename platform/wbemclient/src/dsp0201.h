// The DSP0201 forms of the client records: reading INSTANCE, INSTANCENAME
// and the instance paths of a parsed document into records, and writing
// records into a request.
//
// Readers return a new record, or nullptr when the element is not of the
// form they read (a missing CLASSNAME, a class path where an instance path
// belongs, ...); they throw only std::bad_alloc.  Elements they do not know
// (qualifiers, for instance) are skipped.
#ifndef WBEMCLIENT_SRC_DSP0201_H
#define WBEMCLIENT_SRC_DSP0201_H

#include <libxml/tree.h>

#include <string>

#include "cimxml/xml_writer.h"
#include "wbemclient.h"

namespace wbem {

// LOCALNAMESPACEPATH: its NAMESPACE names joined by '/'.
std::string read_namespace(const xmlNode *local_namespace_path);

// INSTANCENAME (without a namespace), LOCALINSTANCEPATH or INSTANCEPATH.
CIMInstanceName *read_instance_path(const xmlNode *path);

// INSTANCE: PROPERTY, PROPERTY.ARRAY (isArray) and PROPERTY.REFERENCE
// (propertyRefs); a property without TYPE is a string.
CIMInstance *read_instance(const xmlNode *instance);

// <LOCALNAMESPACEPATH><NAMESPACE NAME=.../>...</LOCALNAMESPACEPATH>
void write_namespace_path(cimxml::Writer &w, const std::string &name_space);
// <INSTANCENAME>; reference keys as VALUE.REFERENCE, keys without a value
// type as strings.
void write_instance_name(cimxml::Writer &w, const CIMInstanceName &name);
// <INSTANCE> with every property and reference property.
void write_instance(cimxml::Writer &w, const CIMInstance &instance);

}  // namespace wbem

#endif  // WBEMCLIENT_SRC_DSP0201_H
