// The classes themselves, as the registration table and the declarations
// know them: GetClass and EnumerateClasses write a class, EnumerateClasses
// and EnumerateClassNames list the classes of a namespace.
//
// The superclass chain follows Declarations::lineage; the table gives the
// key properties (strings unless declared otherwise); the declarations add
// properties, methods and qualifiers.  Features are inherited down the
// superclass chain.  A feature's origin is the class that defines it, or
// the nearest one that overrides it: a redeclaration with the Override
// qualifier is the class's own feature, one without it is the inherited
// feature (it may add qualifiers, and the nearest declaration gives the
// type).  So LocalOnly keeps what the class defines or overrides, and
// PROPAGATED marks the rest.
//
// Qualifiers likewise: a class, property, method or parameter carries, for
// each qualifier name, the nearest declaration's; one declared by another
// class is marked PROPAGATED, and one of an ancestor is carried only when
// its flavor passes it to subclasses (Key does, Abstract does not).
// LocalOnly also leaves out the class's own propagated qualifiers.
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

bool same_class(std::string_view a, std::string_view b) { return bmc::equal_ignoring_case(a, b); }

// A qualifier as a class answers it: its declaration and the class whose
// declaration carries it.
struct Qualifier {
  const QualifierDecl* decl;
  std::string origin;
};
using QualifierSet = std::vector<Qualifier>;

// The Key qualifier of a key that only the registration names.
const QualifierDecl kRegisteredKey{"Key", CMPI_boolean, false, false, {"TRUE"}, false, true, false};

// Adds what a declaration of `cls` carries; a qualifier of a name already
// in the set replaces it there.
void declare(QualifierSet& set, const Qualifiers& declared, const std::string& cls) {
  for (const QualifierDecl& q : declared) {
    auto same = std::find_if(set.begin(), set.end(), [&](const Qualifier& known) {
      return bmc::equal_ignoring_case(known.decl->name, q.name);
    });
    if (same != set.end())
      *same = {&q, cls};
    else
      set.push_back({&q, cls});
  }
}

QualifierSet declared_by(const Qualifiers& declared, const std::string& cls) {
  QualifierSet set;
  declare(set, declared, cls);
  return set;
}

// A redeclaration with Override is the class's own feature.
bool overrides(const Qualifiers& qualifiers) {
  const QualifierDecl* q = find_qualifier(qualifiers, "Override");
  return q && !q->null;
}

struct Property {
  FeatureDecl decl;  // the nearest declaration
  std::string origin;
  QualifierSet qualifiers;
};

struct Method {
  const MethodDecl* decl;   // the nearest declaration
  std::string declared_in;  // its class
  std::string origin;
  QualifierSet qualifiers;
};

// A class with everything it defines and inherits.
struct ResolvedClass {
  std::vector<std::string> classes;  // root first, the class last
  QualifierSet qualifiers;
  std::vector<Property> properties;
  std::vector<Method> methods;
};

Property* property_named(ResolvedClass& c, std::string_view name) {
  for (Property& p : c.properties)
    if (bmc::equal_ignoring_case(p.decl.name, name)) return &p;
  return nullptr;
}

void add_properties(ResolvedClass& out, const ClassDecl& decl, const std::string& cls) {
  for (const FeatureDecl& f : decl.properties) {
    Property* known = property_named(out, f.name);
    if (!known) {
      out.properties.push_back({f, cls, declared_by(f.qualifiers, cls)});
      continue;
    }
    const bool key = known->decl.key;
    known->decl = f;
    known->decl.key = key || f.key;
    if (overrides(f.qualifiers)) known->origin = cls;
    declare(known->qualifiers, f.qualifiers, cls);
  }
}

void add_methods(ResolvedClass& out, const ClassDecl& decl, const std::string& cls) {
  for (const MethodDecl& m : decl.methods) {
    auto known = std::find_if(out.methods.begin(), out.methods.end(), [&](const Method& x) {
      return bmc::equal_ignoring_case(x.decl->name, m.name);
    });
    if (known == out.methods.end()) {
      out.methods.push_back({&m, cls, cls, declared_by(m.qualifiers, cls)});
      continue;
    }
    known->decl = &m;
    known->declared_in = cls;
    if (overrides(m.qualifiers)) known->origin = cls;
    declare(known->qualifiers, m.qualifiers, cls);
  }
}

// The registration's keys: a declared property becomes a key, an
// undeclared one is added as a string; either has the Key qualifier.
void add_keys(ResolvedClass& out, const om::ClassEntry& entry, const std::string& cls) {
  for (const std::string& key : entry.keys) {
    Property* known = property_named(out, key);
    if (!known) {
      FeatureDecl f;
      f.name = key;
      out.properties.push_back({f, cls, {}});
      known = &out.properties.back();
    }
    known->decl.key = true;
    const bool qualified = std::any_of(
        known->qualifiers.begin(), known->qualifiers.end(),
        [](const Qualifier& q) { return bmc::equal_ignoring_case(q.decl->name, "Key"); });
    if (!qualified) known->qualifiers.push_back({&kRegisteredKey, cls});
  }
}

// The class and its ancestors, root first (see Declarations::lineage).
std::vector<std::string> chain(const Request& r, const std::string& cls) {
  static const Declarations kNone;
  std::vector<std::string> out =
      (r.declarations ? *r.declarations : kNone).lineage(cls, r.registry());
  std::reverse(out.begin(), out.end());
  return out;
}

ResolvedClass resolve(const Request& r, const std::string& cls) {
  ResolvedClass out;
  out.classes = chain(r, cls);
  for (const std::string& c : out.classes) {
    if (const ClassDecl* decl = r.declarations ? r.declarations->find(c) : nullptr) {
      declare(out.qualifiers, decl->qualifiers, c);
      add_properties(out, *decl, c);
      add_methods(out, *decl, c);
    }
    if (const om::ClassEntry* entry = r.registry().find(c)) add_keys(out, *entry, c);
  }
  return out;
}

void write_qualifier(Writer& w, const QualifierDecl& q, bool propagated) {
  w.start("QUALIFIER");
  w.attribute("NAME", q.name);
  w.attribute("TYPE", type_name(q.type));
  if (propagated) w.attribute("PROPAGATED", "true");
  w.attribute("OVERRIDABLE", q.overridable ? "true" : "false");
  w.attribute("TOSUBCLASS", q.to_subclass ? "true" : "false");
  w.attribute("TRANSLATABLE", q.translatable ? "true" : "false");
  if (!q.null && q.array) {
    w.start("VALUE.ARRAY");
    for (const std::string& v : q.values) w.element("VALUE", v);
    w.end();
  } else if (!q.null && !q.values.empty()) {
    w.element("VALUE", q.values.front());
  }  // a null qualifier has no value
  w.end();
}

// The qualifiers `cls` shows of a set: its own, and those of other classes
// that pass to subclasses (none of those when `own_only`).
void write_qualifiers(Writer& w, const QualifierSet& set, const std::string& cls,
                      bool own_only = false) {
  for (const Qualifier& q : set) {
    const bool own = same_class(q.origin, cls);
    if (!own && (own_only || !q.decl->to_subclass)) continue;
    write_qualifier(w, *q.decl, !own);
  }
}

void origin_attributes(Writer& w, const std::string& origin, const std::string& cls,
                       bool class_origin) {
  if (class_origin) w.attribute("CLASSORIGIN", origin);
  if (!same_class(origin, cls)) w.attribute("PROPAGATED", "true");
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
  if (qualifiers) write_qualifiers(w, p.qualifiers, cls);
  w.end();
}

// A parameter's qualifiers are those of the method declaration it belongs to.
void write_parameter(Writer& w, const FeatureDecl& d, const std::string& declared_in,
                     const std::string& cls, bool qualifiers) {
  if (d.type == CMPI_ref) {
    w.start(d.array ? "PARAMETER.REFARRAY" : "PARAMETER.REFERENCE");
    w.attribute("NAME", d.name);
    w.attribute("REFERENCECLASS", d.reference_class);
  } else {
    w.start(d.array ? "PARAMETER.ARRAY" : "PARAMETER");
    w.attribute("NAME", d.name);
    w.attribute("TYPE", type_name(d.type));
  }
  if (qualifiers) write_qualifiers(w, declared_by(d.qualifiers, declared_in), cls);
  w.end();
}

void write_method(Writer& w, const Method& m, const std::string& cls, bool qualifiers,
                  bool class_origin) {
  w.start("METHOD");
  w.attribute("NAME", m.decl->name);
  w.attribute("TYPE", type_name(m.decl->return_type));
  origin_attributes(w, m.origin, cls, class_origin);
  if (qualifiers) write_qualifiers(w, m.qualifiers, cls);
  for (const FeatureDecl& p : m.decl->parameters)
    write_parameter(w, p, m.declared_in, cls, qualifiers);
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
      if (std::any_of(out.begin(), out.end(), [&](const std::string& seen) {
            return bmc::equal_ignoring_case(seen, k.name);
          }))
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
  const ResolvedClass c = resolve(r, cls);
  const std::string& name = c.classes.back();
  w.start("CLASS");
  w.attribute("NAME", name);
  if (c.classes.size() > 1) w.attribute("SUPERCLASS", c.classes[c.classes.size() - 2]);
  if (include_qualifiers) write_qualifiers(w, c.qualifiers, name, local_only);
  for (const Property& p : c.properties) {
    if (local_only && !same_class(p.origin, name)) continue;
    if (!listed(list, p.decl.name)) continue;
    write_property(w, p, name, include_qualifiers, include_class_origin);
  }
  for (const Method& m : c.methods) {
    if (local_only && !same_class(m.origin, name)) continue;
    write_method(w, m, name, include_qualifiers, include_class_origin);
  }
  w.end();
}

}  // namespace cimxml
