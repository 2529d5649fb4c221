// Client records to and from their DSP0201 elements (see dsp0201.h).

#include "dsp0201.h"

#include <optional>

#include "cimxml/xml_doc.h"
#include "records.h"

namespace wbem {

namespace xml = cimxml::xml;

namespace {

// Converts between parsed DSP0201 elements and the C records, in both directions. The readers keep
// a record in an owning pointer until it is complete and return null for a malformed element;
// their callers pass that null upwards, so one bad key or property voids the whole name or
// instance. Names are recursive: a key may refer to another instance, whose path is read or
// written by the same functions.
std::optional<std::string> named(const xmlNode *node, const char *attribute) {
  auto value = xml::attribute(node, attribute);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

CIMInstanceName *read_instance_name(const xmlNode *node, const char *name_space);

// KEYBINDING: a KEYVALUE or a VALUE.REFERENCE.
CIMKeyBinding *read_key(const xmlNode *node) {
  auto name = named(node, "NAME");
  const auto parts = xml::elements(node);
  // A key has exactly one child element; none or two make it malformed.
  if (!name || parts.size() != 1) return nullptr;
  KeyBindingPtr key(zeroed<CIMKeyBinding>());
  key->name = dup(*name);
  if (xml::is(parts[0], "KEYVALUE")) {
    // A KEYVALUE without a VALUETYPE is taken as a string.
    key->valueType = dup(xml::attribute(parts[0], "VALUETYPE").value_or("string"));
    key->value = dup(xml::text(parts[0]));
  } else if (xml::is(parts[0], "VALUE.REFERENCE")) {
    const auto target = xml::elements(parts[0]);
    // The reference must wrap a single path element, and read_instance_path decides which form it
    // has. On failure the half-built key is freed by its owning pointer.
    key->reference = target.size() == 1 ? read_instance_path(target[0]) : nullptr;
    if (!key->reference) return nullptr;
  } else {
    return nullptr;
  }
  return key.release();
}

CIMInstanceName *read_instance_name(const xmlNode *node, const char *name_space) {
  auto cls = named(node, "CLASSNAME");
  if (!xml::is(node, "INSTANCENAME") || !cls) return nullptr;
  InstanceNamePtr name(zeroed<CIMInstanceName>());
  name->className = dup(*cls);
  // Stays NULL for a bare INSTANCENAME, whose caller passes no namespace.
  name->nameSpace = dup_or_null(name_space);
  // Appended keys hang from name at once, so the early returns below free them with it.
  Chain<CIMKeyBinding> keys(&name->keyBindings);
  for (const xmlNode *part : xml::elements(node)) {
    if (!xml::is(part, "KEYBINDING")) return nullptr;  // the one-key short form has no name
    CIMKeyBinding *key = read_key(part);
    if (!key) return nullptr;
    keys.append(key);
  }
  return name.release();
}

CIMValue *read_value(const xmlNode *node) {
  ValuePtr value(zeroed<CIMValue>());
  // An empty VALUE becomes an empty string, which differs from the NULL left for VALUE.NULL.
  if (xml::is(node, "VALUE")) value->value = dup(xml::text(node));
  return value.release();  // VALUE.NULL: a null element
}

CIMProperty *read_property(const xmlNode *node, bool array) {
  auto name = named(node, "NAME");
  if (!name) return nullptr;
  PropertyPtr p(zeroed<CIMProperty>());
  p->name = dup(*name);
  p->type = dup(xml::attribute(node, "TYPE").value_or("string"));
  p->isArray = array;
  if (!array) {
    // Without a VALUE child the value chain stays NULL, which stands for a null property.
    if (const xmlNode *v = xml::child(node, "VALUE")) p->value = read_value(v);
    return p.release();
  }
  Chain<CIMValue> values(&p->value);
  // A missing VALUE.ARRAY and an empty one both leave the chain NULL. The elements "a",
  // VALUE.NULL, "b" give three links, the middle one with a NULL text.
  if (const xmlNode *a = xml::child(node, "VALUE.ARRAY"))
    for (const xmlNode *v : xml::elements(a))
      if (xml::is(v, "VALUE") || xml::is(v, "VALUE.NULL")) values.append(read_value(v));
  return p.release();
}

CIMPropertyRef *read_reference_property(const xmlNode *node) {
  auto name = named(node, "NAME");
  if (!name) return nullptr;
  PropertyRefPtr r(zeroed<CIMPropertyRef>());
  r->name = dup(*name);
  // A reference without a value is accepted and keeps instanceName NULL, while one that is present
  // but unreadable fails the property.
  if (const xmlNode *v = xml::child(node, "VALUE.REFERENCE")) {
    const auto target = xml::elements(v);
    r->instanceName = target.size() == 1 ? read_instance_path(target[0]) : nullptr;
    if (!r->instanceName) return nullptr;
  }
  return r.release();
}

}  // namespace

std::string read_namespace(const xmlNode *node) {
  std::string ns;
  for (const xmlNode *part : xml::elements(node)) {
    auto name = named(part, "NAME");
    // One bad part discards the whole namespace; read_instance_path treats the empty result as
    // malformed.
    if (!xml::is(part, "NAMESPACE") || !name) return "";
    // The parts "root" and "cimv2" become "root/cimv2".
    ns += (ns.empty() ? "" : "/") + *name;
  }
  return ns;
}

CIMInstanceName *read_instance_path(const xmlNode *path) {
  if (xml::is(path, "INSTANCENAME")) return read_instance_name(path, nullptr);
  const xmlNode *local = nullptr;
  if (xml::is(path, "LOCALINSTANCEPATH"))
    local = xml::child(path, "LOCALNAMESPACEPATH");
  else if (xml::is(path, "INSTANCEPATH"))
    local = xml::child(xml::child(path, "NAMESPACEPATH"), "LOCALNAMESPACEPATH");
  // An element of another kind leaves local null, so it ends in the same refusal as a path without
  // a namespace.
  const std::string ns = local ? read_namespace(local) : "";
  if (ns.empty()) return nullptr;
  return read_instance_name(xml::child(path, "INSTANCENAME"), ns.c_str());
}

CIMInstance *read_instance(const xmlNode *node) {
  auto cls = named(node, "CLASSNAME");
  if (!xml::is(node, "INSTANCE") || !cls) return nullptr;
  InstancePtr instance(zeroed<CIMInstance>());
  instance->className = dup(*cls);
  Chain<CIMProperty> properties(&instance->properties);
  Chain<CIMPropertyRef> references(&instance->propertyRefs);
  // Child elements of other kinds, such as qualifiers, are skipped, whereas an unreadable property
  // fails the instance.
  for (const xmlNode *part : xml::elements(node)) {
    if (xml::is(part, "PROPERTY") || xml::is(part, "PROPERTY.ARRAY")) {
      CIMProperty *p = read_property(part, xml::is(part, "PROPERTY.ARRAY"));
      if (!p) return nullptr;
      properties.append(p);
    } else if (xml::is(part, "PROPERTY.REFERENCE")) {
      CIMPropertyRef *r = read_reference_property(part);
      if (!r) return nullptr;
      references.append(r);
    }
  }
  return instance.release();
}

void write_namespace_path(cimxml::Writer &w, const std::string &name_space) {
  w.start("LOCALNAMESPACEPATH");
  std::size_t start = 0;
  // For "root/cimv2" the first pass writes characters 0 to 3 and moves start to 5, the second
  // writes "cimv2" and moves it to 11, past the length of 10. Empty parts from leading, doubled or
  // trailing slashes are not written.
  while (start <= name_space.size()) {
    std::size_t end = name_space.find('/', start);
    if (end == std::string::npos) end = name_space.size();
    if (end > start) {
      w.start("NAMESPACE");
      w.attribute("NAME", std::string_view(name_space).substr(start, end - start));
      w.end();
    }
    start = end + 1;
  }
  w.end();
}

namespace {

void write_reference(cimxml::Writer &w, const CIMInstanceName &name) {
  w.start("VALUE.REFERENCE");
  // Only a name with a namespace needs the longer path form; read_instance_path accepts both forms
  // back.
  if (name.nameSpace && *name.nameSpace) {
    w.start("LOCALINSTANCEPATH");
    write_namespace_path(w, name.nameSpace);
    write_instance_name(w, name);
    w.end();
  } else {
    write_instance_name(w, name);
  }
  w.end();
}

// Records built by a caller may hold NULL texts, which must not reach the writer as string
// pointers.
const char *text_or_empty(const char *text) { return text ? text : ""; }

}  // namespace

void write_instance_name(cimxml::Writer &w, const CIMInstanceName &name) {
  // INSTANCENAME has no place for a namespace, so name.nameSpace is not written here;
  // write_reference adds it around this element.
  w.start("INSTANCENAME");
  w.attribute("CLASSNAME", text_or_empty(name.className));
  for (const CIMKeyBinding *k = name.keyBindings; k; k = k->next) {
    w.start("KEYBINDING");
    w.attribute("NAME", text_or_empty(k->name));
    // A reference takes precedence: value and valueType are ignored when it is set.
    if (k->reference) {
      write_reference(w, *k->reference);
    } else {
      w.start("KEYVALUE");
      w.attribute("VALUETYPE", k->valueType ? k->valueType : "string");
      w.text(text_or_empty(k->value));
      w.end();
    }
    w.end();
  }
  w.end();
}

void write_instance(cimxml::Writer &w, const CIMInstance &instance) {
  w.start("INSTANCE");
  w.attribute("CLASSNAME", text_or_empty(instance.className));
  for (const CIMProperty *p = instance.properties; p; p = p->next) {
    w.start(p->isArray ? "PROPERTY.ARRAY" : "PROPERTY");
    w.attribute("NAME", text_or_empty(p->name));
    w.attribute("TYPE", p->type ? p->type : "string");
    // An array with no elements is written without VALUE.ARRAY, which read_property turns back
    // into an empty chain.
    if (p->isArray && p->value) {
      w.start("VALUE.ARRAY");
      for (const CIMValue *v = p->value; v; v = v->next) {
        if (v->value) {
          w.element("VALUE", v->value);
        } else {
          w.start("VALUE.NULL");
          w.end();
        }
      }
      w.end();
    } else if (!p->isArray && p->value && p->value->value) {
      // A scalar uses just the first link of the chain, and a null one is written as a PROPERTY
      // without a VALUE.
      w.element("VALUE", p->value->value);
    }
    w.end();
  }
  // References live in a chain of their own, so they follow the other properties even if the
  // instance was read with them mixed.
  for (const CIMPropertyRef *r = instance.propertyRefs; r; r = r->next) {
    w.start("PROPERTY.REFERENCE");
    w.attribute("NAME", text_or_empty(r->name));
    if (r->instanceName) write_reference(w, *r->instanceName);
    w.end();
  }
  w.end();
}

}  // namespace wbem
