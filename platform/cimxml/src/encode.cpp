// DSP0201 rendering of paths, instances and values (see encode.h).

#include "encode.h"

#include <cmpimacs.h>

#include "bmc/text.h"
#include "value_text.h"

namespace cimxml {

namespace {

// Walks CMPI paths, instances and values through their accessor macros and writes the matching
// elements to a Writer. The routines call each other: an instance writes its properties through
// write_scalar() and write_array(), which may come back to write_reference() or, for an embedded
// instance, to write_instance(). Types are settled before an element is opened, so a value without
// a form leaves no half-written element behind. Start and end calls must stay paired, since the
// nesting of the output follows them.
bool is_null(const CMPIData& d) { return (d.state & CMPI_nullValue) != 0; }

// The element type of an array value, as the array itself reports it when
// the data's type does not say.
CMPIType element_type(const CMPIData& d) {
  // Clearing the array flag leaves 0 when the data says just "array" without an element type; the
  // array is then asked, provided there is one.
  CMPIType t = d.type & ~CMPI_ARRAY;
  if (t == 0 && d.value.array) t = CMGetArrayType(d.value.array, nullptr) & ~CMPI_ARRAY;
  return t == CMPI_chars ? CMPI_string : t;
}

bool has_form(CMPIType scalar) { return type_name(scalar) != nullptr; }

void write_embedded(Writer& w, const CMPIInstance* instance) {
  // The instance goes to a Writer of its own because the outer VALUE takes it as text, not as
  // child elements. Passing nullopt writes its properties unfiltered, whatever list the outer
  // instance was given.
  Writer inner(false);
  write_instance(inner, instance, std::nullopt);
  w.element("VALUE", inner.finish());
}

// The content of a scalar value: VALUE, VALUE.REFERENCE or nothing.
void write_scalar(Writer& w, CMPIType type, const CMPIValue& v) {
  if (type == CMPI_ref) {
    if (v.ref) write_reference(w, v.ref);
  } else if (type == CMPI_instance) {
    if (v.inst) write_embedded(w, v.inst);
  } else if (auto text = scalar_text(type, v)) {
    w.element("VALUE", *text);
  }
}

// VALUE.ARRAY, or VALUE.REFARRAY for references.
void write_array(Writer& w, CMPIType element, const CMPIArray* array) {
  const bool refs = element == CMPI_ref;
  w.start(refs ? "VALUE.REFARRAY" : "VALUE.ARRAY");
  CMPICount n = CMGetArrayCount(array, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIData e = CMGetArrayElementAt(array, i, nullptr);
    // A null element still takes a place, so later ones keep their index: {1, null, 3} becomes
    // VALUE, VALUE.NULL, VALUE.
    if (is_null(e)) {
      w.start("VALUE.NULL");
      w.end();
    } else {
      write_scalar(w, element, e.value);
    }
  }
  w.end();
}

const char* value_type_of(CMPIType t) {
  if (t == CMPI_boolean) return "boolean";
  // These masks test type groups, so integers of any width and sign and both real types count as
  // numeric. Datetime and char16 match neither and fall through to "string".
  if ((t & CMPI_INTEGER) || (t & CMPI_REAL)) return "numeric";
  return "string";
}

void write_key(Writer& w, const std::string& name, const CMPIData& d) {
  w.start("KEYBINDING");
  w.attribute("NAME", name);
  CMPIType t = d.type == CMPI_chars ? CMPI_string : d.type;
  if (t == CMPI_ref) {
    if (!is_null(d) && d.value.ref) write_reference(w, d.value.ref);
  } else {
    w.start("KEYVALUE");
    w.attribute("VALUETYPE", value_type_of(t));
    // TYPE is added just where VALUETYPE is too coarse: a uint16 key is "numeric" with TYPE
    // "uint16", while a string key needs no more than its VALUETYPE.
    if (t != CMPI_string && has_form(t)) w.attribute("TYPE", type_name(t));
    if (!is_null(d))
      if (auto text = scalar_text(t, d.value)) w.text(*text);
    w.end();
  }
  w.end();
}

void write_instance_path(Writer& w, const CMPIObjectPath* path) {
  const std::string ns = string_text(CMGetNameSpace(path, nullptr));
  const std::string host = string_text(CMGetHostname(path, nullptr));
  // The namespace is tested first, so a host without a namespace is dropped and the bare
  // INSTANCENAME is written.
  if (ns.empty()) {
    write_instance_name(w, path);
  } else if (host.empty()) {
    w.start("LOCALINSTANCEPATH");
    write_namespace_path(w, ns);
    write_instance_name(w, path);
    w.end();
  } else {
    w.start("INSTANCEPATH");
    w.start("NAMESPACEPATH");
    w.element("HOST", host);
    write_namespace_path(w, ns);
    w.end();
    write_instance_name(w, path);
    w.end();
  }
}

}  // namespace

// No list lets everything through, but a list that is present and empty lets nothing through.
bool listed(const PropertyList& properties, std::string_view name) {
  if (!properties) return true;
  for (const std::string& p : *properties)
    if (bmc::equal_ignoring_case(p, name)) return true;
  return false;
}

void write_namespace_path(Writer& w, std::string_view name_space) {
  w.start("LOCALNAMESPACEPATH");
  std::size_t start = 0;
  // Empty pieces are skipped, so "root//cimv2/" gives NAMESPACE root and NAMESPACE cimv2. Each
  // round moves start past the slash found; when none is left, end is the size and start becomes
  // size + 1, which ends the loop.
  while (start <= name_space.size()) {
    std::size_t end = name_space.find('/', start);
    if (end == std::string_view::npos) end = name_space.size();
    if (end > start) {
      w.start("NAMESPACE");
      w.attribute("NAME", name_space.substr(start, end - start));
      w.end();
    }
    start = end + 1;
  }
  w.end();
}

void write_instance_name(Writer& w, const CMPIObjectPath* path) {
  w.start("INSTANCENAME");
  w.attribute("CLASSNAME", string_text(CMGetClassName(path, nullptr)));
  CMPICount n = CMGetKeyCount(path, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetKeyAt(path, i, &name, nullptr);
    write_key(w, string_text(name), d);
  }
  w.end();
}

void write_full_instance_path(Writer& w, const CMPIObjectPath* path, std::string_view host,
                              std::string_view name_space) {
  const std::string own_host = string_text(CMGetHostname(path, nullptr));
  const std::string own_ns = string_text(CMGetNameSpace(path, nullptr));
  w.start("INSTANCEPATH");
  w.start("NAMESPACEPATH");
  // Host and namespace fall back separately, so a path with its own namespace but no host keeps
  // that namespace and takes the caller's host.
  w.element("HOST", own_host.empty() ? host : own_host);
  write_namespace_path(w, own_ns.empty() ? name_space : own_ns);
  w.end();
  write_instance_name(w, path);
  w.end();
}

void write_reference(Writer& w, const CMPIObjectPath* path) {
  w.start("VALUE.REFERENCE");
  write_instance_path(w, path);
  w.end();
}

void write_instance(Writer& w, const CMPIInstance* instance, const PropertyList& properties) {
  CMPIObjectPath* path = CMGetObjectPath(instance, nullptr);
  w.start("INSTANCE");
  w.attribute("CLASSNAME", path ? string_text(CMGetClassName(path, nullptr)) : "");
  CMPICount n = CMGetPropertyCount(instance, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name_string = nullptr;
    CMPIData d = CMGetPropertyAt(instance, i, &name_string, nullptr);
    const std::string name = string_text(name_string);
    // The filter runs before anything is written, so a property left out leaves no trace, not even
    // an empty element.
    if (!listed(properties, name)) continue;
    const bool array = (d.type & CMPI_ARRAY) != 0;
    const CMPIType scalar = array ? element_type(d) : (d.type == CMPI_chars ? CMPI_string : d.type);
    // DSP0201 has no reference-array property; types without a form are
    // broker-only values.
    if (!has_form(scalar) || (array && scalar == CMPI_ref)) continue;
    if (scalar == CMPI_ref) {
      w.start("PROPERTY.REFERENCE");
      w.attribute("NAME", name);
      // A null reference stays visible as a PROPERTY.REFERENCE with its NAME alone.
      if (!is_null(d) && d.value.ref) {
        std::string cls = string_text(CMGetClassName(d.value.ref, nullptr));
        if (!cls.empty()) w.attribute("REFERENCECLASS", cls);
        write_reference(w, d.value.ref);
      }
      w.end();
      continue;
    }
    w.start(array ? "PROPERTY.ARRAY" : "PROPERTY");
    w.attribute("NAME", name);
    w.attribute("TYPE", type_name(scalar));
    if (scalar == CMPI_instance) w.attribute("EmbeddedObject", "instance");
    // A null array property ends up without a VALUE.ARRAY child, whereas an array of no elements
    // gets an empty one, so the reader can tell the two apart.
    if (!is_null(d)) {
      if (array) {
        if (d.value.array) write_array(w, scalar, d.value.array);
      } else {
        write_scalar(w, scalar, d.value);
      }
    }
    w.end();
  }
  w.end();
}

void write_return_value(Writer& w, const CMPIData& d) {
  const CMPIType t = d.type == CMPI_chars ? CMPI_string : d.type;
  if ((t & CMPI_ARRAY) || !has_form(t)) return;  // RETURNVALUE holds no array
  w.start("RETURNVALUE");
  w.attribute("PARAMTYPE", type_name(t));
  if (t == CMPI_instance) w.attribute("EmbeddedObject", "instance");
  if (!is_null(d)) write_scalar(w, t, d.value);
  w.end();
}

void write_param_value(Writer& w, std::string_view name, const CMPIData& d) {
  const bool array = (d.type & CMPI_ARRAY) != 0;
  const CMPIType scalar = array ? element_type(d) : (d.type == CMPI_chars ? CMPI_string : d.type);
  // Unlike a property in write_instance(), a reference array passes here and is written as
  // VALUE.REFARRAY.
  if (!has_form(scalar)) return;
  w.start("PARAMVALUE");
  w.attribute("NAME", name);
  w.attribute("PARAMTYPE", type_name(scalar));
  if (scalar == CMPI_instance) w.attribute("EmbeddedObject", "instance");
  if (!is_null(d)) {
    if (array) {
      if (d.value.array) write_array(w, scalar, d.value.array);
    } else {
      write_scalar(w, scalar, d.value);
    }
  }
  w.end();
}

void write_error(Writer& w, CMPIrc rc, std::string_view description) {
  w.start("ERROR");
  // The code goes out as its decimal number, for example 2 for CMPI_RC_ERR_ACCESS_DENIED.
  w.attribute("CODE", std::to_string(static_cast<int>(rc)));
  if (!description.empty()) w.attribute("DESCRIPTION", description);
  w.end();
}

}  // namespace cimxml
