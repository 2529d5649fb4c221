// The classes themselves, as the registration table and the declarations
// know them: GetClass and EnumerateClasses write a class, EnumerateClasses
// and EnumerateClassNames list the classes of a namespace.
//
// The superclass chain follows Declarations::lineage; the table gives the
// key properties (strings unless declared otherwise); the declarations add
// properties and methods.  Features are inherited down the superclass
// chain; a feature's origin is the nearest class that declares it (that
// defines or overrides it), so LocalOnly keeps what the class's own
// declaration names and PROPAGATED marks the rest.
//
// The classes of a namespace are those known in it (see
// om::Registry::classes_known_in): those registered there and their
// ancestors.

#include <algorithm>
#include <optional>
#include <vector>

#include "bmc/text.h"
#include "encode.h"
#include "errors.h"
#include "request.h"
#include "value_text.h"

namespace cimxml {

namespace {

struct Property {
  FeatureDecl decl;
  std::string origin;
};

struct Method {
  const MethodDecl* decl;
  std::string origin;
};

// The class and its ancestors, root first (see Declarations::lineage).
std::vector<std::string> chain(const Request& r, const std::string& cls) {
  static const Declarations kNone;
  std::vector<std::string> out =
      (r.declarations ? *r.declarations : kNone).lineage(cls, r.registry());
  std::reverse(out.begin(), out.end());
  return out;
}

void qualifier(Writer& w, const char* name, bool value) {
  w.start("QUALIFIER");
  w.attribute("NAME", name);
  w.attribute("TYPE", "boolean");
  w.element("VALUE", value ? "TRUE" : "FALSE");
  w.end();
}

void origin_attributes(Writer& w, const std::string& origin, const std::string& cls,
                       bool class_origin) {
  if (class_origin) w.attribute("CLASSORIGIN", origin);
  if (!bmc::equal_ignoring_case(origin, cls)) w.attribute("PROPAGATED", "true");
}

void write_property(Writer& w, const Property& p, const std::string& cls, bool qualifiers,
                    bool class_origin) {
  const FeatureDecl& d = p.decl;
  if (d.type == CMPI_ref) {
    w.start("PROPERTY.REFERENCE");
    w.attribute("NAME", d.name);
    w.attribute("REFERENCECLASS", d.reference_class);
  } else {
    w.start(d.array ? "PROPERTY.ARRAY" : "PROPERTY");
    w.attribute("NAME", d.name);
    w.attribute("TYPE", type_name(d.type));
  }
  origin_attributes(w, p.origin, cls, class_origin);
  if (qualifiers && d.key) qualifier(w, "Key", true);
  w.end();
}

void write_parameter(Writer& w, const FeatureDecl& d, bool qualifiers) {
  if (d.type == CMPI_ref) {
    w.start(d.array ? "PARAMETER.REFARRAY" : "PARAMETER.REFERENCE");
    w.attribute("NAME", d.name);
    w.attribute("REFERENCECLASS", d.reference_class);
  } else {
    w.start(d.array ? "PARAMETER.ARRAY" : "PARAMETER");
    w.attribute("NAME", d.name);
    w.attribute("TYPE", type_name(d.type));
  }
  if (qualifiers) {
    qualifier(w, "In", d.in);
    if (d.out) qualifier(w, "Out", true);
  }
  w.end();
}

// The superclass of a class of the namespace (see Declarations::lineage),
// or "" for a top-level class.
std::string superclass(const Request& r, const std::string& cls) {
  const std::vector<std::string> up = chain(r, cls);
  return up.size() > 1 ? up[up.size() - 2] : std::string();
}

}  // namespace

std::vector<std::string> subclasses(const Request& r, const std::optional<std::string>& cls,
                                    bool deep) {
  const om::Registry& registry = r.registry();
  if (!registry.serves_namespace(r.name_space))
    throw CimError{CMPI_RC_ERR_INVALID_NAMESPACE, "namespace " + r.name_space + " is not served"};
  if (cls && !registry.known_in(*cls, r.name_space))
    throw CimError{CMPI_RC_ERR_INVALID_CLASS,
                   "class " + *cls + " is not served in namespace " + r.name_space};
  struct Known {
    std::string name, superclass;
  };
  std::vector<Known> known;
  for (const std::string& c : registry.classes_known_in(r.name_space))
    known.push_back({c, superclass(r, c)});
  // Parents before their children, siblings in registration order; a class
  // is listed once even if the declarations make its chain a cycle.
  std::vector<std::string> out;
  auto walk = [&](auto&& self, const std::string& parent) -> void {
    for (const Known& k : known) {
      if (!bmc::equal_ignoring_case(k.superclass, parent)) continue;
      if (std::any_of(out.begin(), out.end(),
                      [&](const std::string& seen) { return bmc::equal_ignoring_case(seen, k.name); }))
        continue;
      out.push_back(k.name);
      if (deep) self(self, k.name);
    }
  };
  walk(walk, cls ? *cls : std::string());
  return out;
}

void write_class(const Request& r, Writer& w, const std::string& cls, bool local_only,
                 bool include_qualifiers, bool include_class_origin, const PropertyList& list) {
  const om::Registry& registry = r.registry();
  if (!registry.known_in(cls, r.name_space)) {
    if (!registry.serves_namespace(r.name_space))
      throw CimError{CMPI_RC_ERR_INVALID_NAMESPACE, "namespace " + r.name_space + " is not served"};
    throw CimError{CMPI_RC_ERR_NOT_FOUND,
                   "class " + cls + " is not served in namespace " + r.name_space};
  }
  std::vector<Property> properties;
  std::vector<Method> methods;
  auto property = [&](std::string_view name) -> Property* {
    for (Property& p : properties)
      if (bmc::equal_ignoring_case(p.decl.name, name)) return &p;
    return nullptr;
  };
  const std::vector<std::string> classes = chain(r, cls);
  for (const std::string& c : classes) {
    if (const ClassDecl* decl = r.declarations ? r.declarations->find(c) : nullptr) {
      for (const FeatureDecl& f : decl->properties) {
        if (Property* known = property(f.name))
          *known = {f, c};
        else
          properties.push_back({f, c});
      }
      for (const MethodDecl& m : decl->methods) {
        auto known = std::find_if(methods.begin(), methods.end(), [&](const Method& x) {
          return bmc::equal_ignoring_case(x.decl->name, m.name);
        });
        if (known != methods.end())
          *known = {&m, c};
        else
          methods.push_back({&m, c});
      }
    }
    if (const om::ClassEntry* entry = registry.find(c)) {
      for (const std::string& key : entry->keys) {
        if (Property* known = property(key)) {
          known->decl.key = true;
        } else {
          FeatureDecl f;
          f.name = key;
          f.key = true;
          properties.push_back({f, c});
        }
      }
    }
  }
  const std::string& name = classes.back();
  w.start("CLASS");
  w.attribute("NAME", name);
  if (classes.size() > 1) w.attribute("SUPERCLASS", classes[classes.size() - 2]);
  for (const Property& p : properties) {
    if (local_only && !bmc::equal_ignoring_case(p.origin, name)) continue;
    if (!listed(list, p.decl.name)) continue;
    write_property(w, p, name, include_qualifiers, include_class_origin);
  }
  for (const Method& m : methods) {
    if (local_only && !bmc::equal_ignoring_case(m.origin, name)) continue;
    w.start("METHOD");
    w.attribute("NAME", m.decl->name);
    w.attribute("TYPE", type_name(m.decl->return_type));
    origin_attributes(w, m.origin, name, include_class_origin);
    for (const FeatureDecl& p : m.decl->parameters) write_parameter(w, p, include_qualifiers);
    w.end();
  }
  w.end();
}

}  // namespace cimxml
