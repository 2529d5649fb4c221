// Request elements to broker objects (see decode.h).

#include "decode.h"

#include <cmpimacs.h>

#include "bmc/text.h"
#include "cimxml/xml_doc.h"
#include "errors.h"
#include "om/broker.h"
#include "value_text.h"

namespace cimxml {

namespace {

// Turns request XML into CMPI broker objects by recursive descent. read_value picks a reader by
// type, read_instance calls it for its properties, and references and embedded instances lead back
// into read_reference and read_instance. The namespace and the key registry are handed down
// through the calls, and a path that names its own namespace replaces the one handed down for what
// lies beneath it. Checks end in invalid_parameter, which must not return, because the code after
// them uses what they checked.
const CMPIBroker* b() { return om::broker(); }

// An absent attribute and an empty one are refused alike, so callers never get an empty string.
// read_namespace depends on this when it takes an empty result to mean that no NAMESPACE was seen.
std::string required(const xmlNode* node, const char* attribute) {
  auto value = xml::attribute(node, attribute);
  if (!value || value->empty())
    invalid_parameter(std::string(xml::name(node)) + " without " + attribute);
  return *value;
}

// The namespace is copied into a string because a string_view need not end in a null character and
// the broker call takes a C string. No status is asked for, so the returned pointer is the only
// sign of failure.
CMPIObjectPath* new_path(std::string_view ns, const std::string& cls) {
  return CMNewObjectPath(b(), std::string(ns).c_str(), cls.c_str(), nullptr);
}

// The type a KEYVALUE's attributes and text give.
CMPIType key_type(const xmlNode* key_value, std::string_view text) {
  // TYPE wins: when it is present, neither VALUETYPE nor the look of the text is consulted.
  if (auto type = xml::attribute(key_value, "TYPE")) {
    auto t = type_from_name(*type);
    if (!t || !is_text_type(*t)) invalid_parameter("KEYVALUE of unknown TYPE '" + *type + "'");
    return *t;
  }
  std::string value_type = xml::attribute(key_value, "VALUETYPE").value_or("string");
  if (value_type == "string") return CMPI_string;
  if (value_type == "boolean") return CMPI_boolean;
  if (value_type != "numeric") invalid_parameter("KEYVALUE of VALUETYPE '" + value_type + "'");
  // This test has to come before the one for a minus sign: "1e-3" and "-INF" both hold a '-' and
  // would otherwise become sint64. INF and NaN are searched for by themselves because they contain
  // no '.', 'e' or 'E'.
  if (text.find_first_of(".eE") != std::string_view::npos || text.find("INF") != text.npos ||
      text.find("NaN") != text.npos)
    return CMPI_real64;
  // "-5" becomes sint64 and "5" becomes uint64. Only the type is chosen here; add_key then has
  // parse_scalar read the text as that type.
  return text.find('-') != std::string_view::npos ? CMPI_sint64 : CMPI_uint64;
}

// Adds one key, given as KEYVALUE or VALUE.REFERENCE, to `path`.
void add_key(CMPIObjectPath* path, const std::string& name, const xmlNode* value,
             std::string_view ns, const om::Registry& registry) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  if (xml::is(value, "KEYVALUE")) {
    const std::string text = xml::text(value);
    const CMPIType type = key_type(value, text);
    CMPIValue v = parse_scalar(text, type, "key " + name);
    rc = CMAddKey(path, name.c_str(), &v, type);
  } else if (xml::is(value, "VALUE.REFERENCE")) {
    CMPIValue v;
    // A reference key can itself name an instance with reference keys, so this call may come back
    // to add_key through read_instance_name, once for each level of nesting in the XML.
    v.ref = read_reference(value, ns, registry);
    rc = CMAddKey(path, name.c_str(), &v, CMPI_ref);
  } else {
    invalid_parameter("key " + name + " has no KEYVALUE or VALUE.REFERENCE");
  }
  // Both branches leave their status in `rc`, so a key the broker turns down is reported here
  // whichever form it came in.
  if (rc.rc != CMPI_RC_OK) invalid_parameter("key " + name + " cannot be stored");
}

// NAMESPACEPATH: sets the host and returns the namespace.
std::string read_namespace_path(const xmlNode* node, std::string* host) {
  const xmlNode* h = xml::child(node, "HOST");
  const xmlNode* local = xml::child(node, "LOCALNAMESPACEPATH");
  // HOST must be present but may be empty; read_reference then leaves the path without a host
  // name.
  if (!h || !local) invalid_parameter("NAMESPACEPATH without HOST and LOCALNAMESPACEPATH");
  *host = xml::text(h);
  return read_namespace(local);
}

}  // namespace

void check_count(std::size_t count, std::size_t limit, const std::string& what) {
  // The limit itself is allowed: with kMaxKeyBindings at 64, 64 bindings pass and 65 are refused.
  if (count > limit)
    invalid_parameter(what + ": more than " + std::to_string(limit) + " (" + std::to_string(count) +
                      ")");
}

std::string read_namespace(const xmlNode* node) {
  if (!xml::is(node, "LOCALNAMESPACEPATH")) invalid_parameter("LOCALNAMESPACEPATH expected");
  std::string ns;
  for (const xmlNode* part : xml::elements(node)) {
    if (!xml::is(part, "NAMESPACE")) invalid_parameter("LOCALNAMESPACEPATH holds only NAMESPACE");
    // The separator goes before each name except the first, so "root" and "cimv2" give
    // "root/cimv2" with no slash at either end.
    if (!ns.empty()) ns += '/';
    ns += required(part, "NAME");
  }
  if (ns.empty()) invalid_parameter("LOCALNAMESPACEPATH without NAMESPACE");
  return ns;
}

CMPIObjectPath* read_instance_name(const xmlNode* node, std::string_view ns,
                                   const om::Registry& registry) {
  if (!xml::is(node, "INSTANCENAME")) invalid_parameter("INSTANCENAME expected");
  const std::string cls = required(node, "CLASSNAME");
  CMPIObjectPath* path = new_path(ns, cls);
  if (!path) invalid_parameter("INSTANCENAME cannot be made into a path");
  const auto parts = xml::elements(node);
  // A lone child that is not a KEYBINDING is taken as the key's value itself. An element with no
  // children skips this branch and the loop below, and gives a path without keys.
  if (parts.size() == 1 && !xml::is(parts[0], "KEYBINDING")) {
    const auto& keys = registry.key_names(cls);
    // The short form carries no key name, so the registry has to supply it. With no registered
    // key, or with two, nothing would tell which key the value belongs to.
    if (keys.size() != 1)
      invalid_parameter("INSTANCENAME of class " + cls + " names no key and the class has " +
                        std::to_string(keys.size()) + " registered keys");
    add_key(path, keys[0], parts[0], ns, registry);
    return path;
  }
  // Counting comes before the loop because each binding makes the path search the keys it already
  // holds.
  check_count(parts.size(), kMaxKeyBindings, "INSTANCENAME of class " + cls + " key bindings");
  for (const xmlNode* binding : parts) {
    if (!xml::is(binding, "KEYBINDING")) invalid_parameter("INSTANCENAME holds only KEYBINDING");
    const std::string name = required(binding, "NAME");
    // Not found is the wanted answer here. Asking the path itself, rather than keeping a list,
    // leaves it to the broker to decide when two key names are the same.
    if (!(CMGetKey(path, name.c_str(), nullptr).state & CMPI_notFound))
      invalid_parameter("key " + name + " is given twice");
    const auto values = xml::elements(binding);
    if (values.size() != 1) invalid_parameter("KEYBINDING " + name + " needs exactly one value");
    add_key(path, name, values[0], ns, registry);
  }
  return path;
}

CMPIObjectPath* read_reference(const xmlNode* node, std::string_view ns,
                               const om::Registry& registry) {
  if (!xml::is(node, "VALUE.REFERENCE")) invalid_parameter("VALUE.REFERENCE expected");
  const auto parts = xml::elements(node);
  if (parts.size() != 1) invalid_parameter("VALUE.REFERENCE needs exactly one path");
  const xmlNode* p = parts[0];
  if (xml::is(p, "INSTANCENAME")) return read_instance_name(p, ns, registry);
  if (xml::is(p, "CLASSNAME")) return new_path(ns, required(p, "NAME"));
  if (xml::is(p, "LOCALINSTANCEPATH") || xml::is(p, "LOCALCLASSPATH")) {
    // The namespace named here takes the place of `ns` and is also passed on to
    // read_instance_name, so a reference key inside that names no namespace of its own resolves in
    // this one.
    const std::string local = read_namespace(xml::child(p, "LOCALNAMESPACEPATH"));
    if (xml::is(p, "LOCALCLASSPATH")) {
      const xmlNode* c = xml::child(p, "CLASSNAME");
      if (!c) invalid_parameter("LOCALCLASSPATH without CLASSNAME");
      return new_path(local, required(c, "NAME"));
    }
    return read_instance_name(xml::child(p, "INSTANCENAME"), local, registry);
  }
  if (xml::is(p, "INSTANCEPATH") || xml::is(p, "CLASSPATH")) {
    const xmlNode* nsp = xml::child(p, "NAMESPACEPATH");
    if (!nsp) invalid_parameter(std::string(xml::name(p)) + " without NAMESPACEPATH");
    std::string host;
    const std::string full = read_namespace_path(nsp, &host);
    CMPIObjectPath* path = nullptr;
    if (xml::is(p, "CLASSPATH")) {
      const xmlNode* c = xml::child(p, "CLASSNAME");
      if (!c) invalid_parameter("CLASSPATH without CLASSNAME");
      path = new_path(full, required(c, "NAME"));
    } else {
      path = read_instance_name(xml::child(p, "INSTANCENAME"), full, registry);
    }
    // The host is not an argument of new_path or read_instance_name, so it is set once either
    // branch has produced the path.
    if (!host.empty()) CMSetHostname(path, host.c_str());
    return path;
  }
  invalid_parameter("VALUE.REFERENCE holds an unknown path element");
}

CMPIInstance* read_instance(const xmlNode* node, std::string_view ns, const CMPIObjectPath* path,
                            const om::Registry& registry) {
  if (!xml::is(node, "INSTANCE")) invalid_parameter("INSTANCE expected");
  const std::string cls = required(node, "CLASSNAME");
  // A path given by the caller takes precedence, and CLASSNAME, though still required, then serves
  // only the error messages.
  CMPIInstance* inst = CMNewInstance(b(), path ? path : new_path(ns, cls), nullptr);
  if (!inst) invalid_parameter("INSTANCE of class " + cls + " cannot be made");
  std::vector<std::string> seen;
  const auto parts = xml::elements(node);
  // QUALIFIER children count towards the limit too, since they are skipped only inside the loop.
  check_count(parts.size(), kMaxProperties, "INSTANCE of class " + cls + " properties");
  for (const xmlNode* p : parts) {
    if (xml::is(p, "QUALIFIER")) continue;
    const bool array = xml::is(p, "PROPERTY.ARRAY");
    const bool reference = xml::is(p, "PROPERTY.REFERENCE");
    if (!array && !reference && !xml::is(p, "PROPERTY"))
      invalid_parameter("INSTANCE of class " + cls + " holds " + std::string(xml::name(p)));
    const std::string name = required(p, "NAME");
    // Names that differ only in case, such as "Name" and "name", are one property. The scan is
    // linear, but the limit of 512 keeps it to at most 130816 comparisons for one instance.
    for (const std::string& s : seen)
      if (bmc::equal_ignoring_case(s, name))
        invalid_parameter("property " + name + " is given twice");
    seen.push_back(name);
    CMPIType type = CMPI_ref;
    if (!reference) {
      std::string type_text = xml::attribute(p, "TYPE").value_or("string");
      auto t = type_from_name(type_text);
      if (!t || !is_text_type(*t))
        invalid_parameter("property " + name + " has unknown TYPE '" + type_text + "'");
      // The array flag is added to the element type, so a PROPERTY.ARRAY of strings gets
      // CMPI_stringA, and read_value later strips the flag again.
      type = *t | (array ? CMPI_ARRAY : 0);
    }
    // Stays null when the property has no child other than QUALIFIER; read_value turns that into a
    // null value that keeps the declared type.
    const xmlNode* value = nullptr;
    for (const xmlNode* c : xml::elements(p))
      if (!xml::is(c, "QUALIFIER")) value = c;
    Decoded d = read_value(value, type, ns, registry, "property " + name);
    CMPIStatus rc = CMSetProperty(inst, name.c_str(), d.null ? nullptr : &d.value, d.type);
    if (rc.rc != CMPI_RC_OK) invalid_parameter("property " + name + " cannot be stored");
  }
  return inst;
}

namespace {

// An embedded instance: an INSTANCE element, or a VALUE that holds one,
// either as its text (the escaped form DSP0201 gives) or as an element (as
// some clients send it, unescaped).
CMPIInstance* read_embedded(const xmlNode* element, std::string_view ns,
                            const om::Registry& registry, const std::string& what) {
  if (xml::is(element, "INSTANCE")) return read_instance(element, ns, nullptr, registry);
  if (!xml::is(element, "VALUE")) invalid_parameter(what + ": INSTANCE expected");
  // Looked for before the text is parsed, because an unescaped INSTANCE is already part of the
  // request's tree and needs no second parse.
  if (const xmlNode* inner = xml::child(element, "INSTANCE"))
    return read_instance(inner, ns, nullptr, registry);
  xml::Doc doc;
  try {
    // Escaped text is a document of its own, so it is parsed under the request's limits as well.
    // `doc` has to live until read_instance returns, because `root` points into its tree.
    doc = xml::parse(xml::text(element), xml::kRequestLimits);
  } catch (const ProtocolError& error) {
    // A ProtocolError from this inner parse is turned into an invalid parameter naming the value.
    // Only status 413 keeps its detail; other failures are reported as XML that is not
    // well-formed.
    if (error.http_status == 413)
      invalid_parameter(what +
                        ": the embedded instance is past the request's limits: " + error.detail);
    invalid_parameter(what + ": the embedded instance is not well-formed XML");
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!xml::is(root, "INSTANCE")) invalid_parameter(what + ": INSTANCE expected");
  return read_instance(root, ns, nullptr, registry);
}

}  // namespace

Decoded read_value(const xmlNode* element, CMPIType type, std::string_view ns,
                   const om::Registry& registry, std::string_view what) {
  Decoded d;
  // Set before the early return, so that a missing element still gives a null of the right type.
  d.type = type;
  if (!element) return d;
  const std::string name(what);
  if (type & CMPI_ARRAY) {
    const CMPIType scalar = type & ~CMPI_ARRAY;
    const bool refs = scalar == CMPI_ref;
    if (!xml::is(element, refs ? "VALUE.REFARRAY" : "VALUE.ARRAY"))
      invalid_parameter(name + ": " + (refs ? "VALUE.REFARRAY" : "VALUE.ARRAY") + " expected");
    const auto items = xml::elements(element);
    // Sized by all items, VALUE.NULL included, so that indexes match positions in the XML: "a",
    // VALUE.NULL, "b" makes three elements with the one at index 1 left null.
    CMPIArray* array = CMNewArray(b(), static_cast<CMPICount>(items.size()), scalar, nullptr);
    if (!array) invalid_parameter(name + ": the array cannot be made");
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (xml::is(items[i], "VALUE.NULL")) continue;  // elements start null
      // `scalar` has lost the array flag, so this call cannot enter the array branch again.
      Decoded e = read_value(items[i], scalar, ns, registry, name);
      CMSetArrayElementAt(array, static_cast<CMPICount>(i), &e.value, scalar);
    }
    d.value.array = array;
  } else if (type == CMPI_ref) {
    d.value.ref = read_reference(element, ns, registry);
  } else if (type == CMPI_instance) {
    d.value.inst = read_embedded(element, ns, registry, name);
  } else {
    if (!xml::is(element, "VALUE")) invalid_parameter(name + ": VALUE expected");
    d.value = parse_scalar(xml::text(element), type, name);
  }
  // Reached only after a branch has filled the value. An empty VALUE element is therefore not
  // null; its empty text goes to parse_scalar.
  d.null = false;
  return d;
}

// Goes by the element name alone, so a VALUE holding an escaped INSTANCE still counts as a string.
// Unknown elements give nullopt instead of an error, which leaves the decision to the caller.
std::optional<CMPIType> implied_type(const xmlNode* element) {
  if (xml::is(element, "VALUE")) return CMPI_string;
  if (xml::is(element, "VALUE.ARRAY")) return CMPI_stringA;
  if (xml::is(element, "VALUE.REFERENCE")) return CMPI_ref;
  if (xml::is(element, "VALUE.REFARRAY")) return CMPI_refA;
  if (xml::is(element, "INSTANCE")) return CMPI_instance;
  return std::nullopt;
}

}  // namespace cimxml
