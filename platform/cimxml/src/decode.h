// Reading DSP0201 elements of a request into broker objects (in the current
// scope): namespace paths, instance names, references, instances and
// values.  Anything malformed throws CimError CMPI_RC_ERR_INVALID_PARAMETER
// with a message that names what was wrong; callers that read the request's
// envelope turn that into a protocol error.
#ifndef CIMXML_SRC_DECODE_H
#define CIMXML_SRC_DECODE_H

#include <cmpift.h>
#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

#include "om/registry.h"

namespace cimxml {

// The most named values one element may carry.  The broker finds a name
// among its values one by one, so refusing more than any class has (its
// keys, its properties, a method's parameters) keeps a request's cost
// linear in its size.
inline constexpr std::size_t kMaxKeyBindings = 64;
inline constexpr std::size_t kMaxProperties = 512;
inline constexpr std::size_t kMaxParameters = 256;

// Refuses an element holding more than `limit` children (CimError
// CMPI_RC_ERR_INVALID_PARAMETER naming `what`).
void check_count(std::size_t count, std::size_t limit, const std::string& what);

// LOCALNAMESPACEPATH: its NAMESPACE names joined by '/'.
std::string read_namespace(const xmlNode* local_namespace_path);

// INSTANCENAME, as a path in `ns`.  Keys are typed by their TYPE attribute,
// else by VALUETYPE (string, boolean, numeric: sint64 when negative, real64
// with a fraction or exponent, else uint64).  The single-key short form
// (a lone KEYVALUE or VALUE.REFERENCE) takes the class's registered key.
CMPIObjectPath* read_instance_name(const xmlNode* instance_name, std::string_view ns,
                                   const om::Registry& registry);

// VALUE.REFERENCE: its instance or class path; the namespace is the one it
// names, else `ns`.
CMPIObjectPath* read_reference(const xmlNode* value_reference, std::string_view ns,
                               const om::Registry& registry);

// INSTANCE, on `path` (or on a key-less path of its CLASSNAME in `ns` when
// `path` is null).  Properties without TYPE are strings.
CMPIInstance* read_instance(const xmlNode* instance, std::string_view ns,
                            const CMPIObjectPath* path, const om::Registry& registry);

struct Decoded {
  CMPIValue value{};
  CMPIType type = CMPI_string;
  bool null = true;
};

// A value element (VALUE, VALUE.ARRAY, VALUE.REFERENCE, VALUE.REFARRAY or
// INSTANCE; null for no element) read as `type` (CMPI_ARRAY set for an
// array).  `what` names the value in error messages.
Decoded read_value(const xmlNode* element, CMPIType type, std::string_view ns,
                   const om::Registry& registry, std::string_view what);

// The type an untyped value element stands for: VALUE string, VALUE.ARRAY
// string array, VALUE.REFERENCE reference, VALUE.REFARRAY reference array,
// INSTANCE embedded instance; nullopt for any other element.
std::optional<CMPIType> implied_type(const xmlNode* element);

}  // namespace cimxml

#endif  // CIMXML_SRC_DECODE_H
