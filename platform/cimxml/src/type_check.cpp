// The check of providers' instances against the class declarations (see
// cimxml/type_check.h).  Each declared class is flattened once into one
// table of its own and inherited properties.

#include "cimxml/type_check.h"

#include <cmpimacs.h>

#include <algorithm>
#include <cctype>

#include "bmc/text.h"
#include "value_text.h"

namespace cimxml {

namespace {

// Flattens every declared class, ancestors included, into a property table under lower-cased
// names, and then holds provider instances against those tables. The constructor does all the
// building, and also gathers in problems_ the places where the declarations and the registry
// disagree. After that, check() finds the table of the instance's class and walks the returned
// properties, stopping at the first that is undeclared or of the wrong type. The tables hold
// pointers to the declared properties, not copies, so those declarations must stay in place for as
// long as checks are made.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Builds the type as the error message shows it, such as "uint16[]", or the class name followed by
// " REF" for a reference. Apart from references, the declared type must be one type_name() knows,
// because its result goes straight into a std::string, which may not be built from a null pointer.
std::string declared_text(const FeatureDecl& d) {
  if (d.type == CMPI_ref) return d.reference_class + " REF" + (d.array ? "[]" : "");
  return std::string(type_name(d.type)) + (d.array ? "[]" : "");
}

std::string given_text(CMPIType t) {
  const bool array = (t & CMPI_ARRAY) != 0;
  const CMPIType scalar = t & ~CMPI_ARRAY;
  // Instances and references are tested before type_name() is asked, since it would call them
  // "string" and "reference", and a message about an instance in a plain string property would
  // then read as string against string. A type without a name is shown by its number.
  std::string name = scalar == CMPI_instance ? "an embedded instance"
                     : scalar == CMPI_ref    ? "a reference"
                     : type_name(scalar)     ? type_name(scalar)
                                             : "type " + std::to_string(scalar);
  return name + (array ? "[]" : "");
}

// Types must match exactly, with no widening: a uint8 given for a declared uint16 fails, and so
// does a scalar given for an array. Two cases are let through besides: CMPI_chars counts as a
// string, and an instance may fill a string property that is declared embedded.
bool fits(const FeatureDecl& d, CMPIType given) {
  const bool array = (given & CMPI_ARRAY) != 0;
  CMPIType scalar = given & ~CMPI_ARRAY;
  if (scalar == CMPI_chars) scalar = CMPI_string;
  if (array != d.array) return false;
  if (d.type == CMPI_string && d.embedded && scalar == CMPI_instance) return true;
  return scalar == d.type;
}

}  // namespace

TypeCheck::TypeCheck(const Declarations& declarations, const om::Registry& registry) {
  for (const ClassDecl& c : declarations.classes()) {
    Resolved resolved{c.name, {}};
    // The lineage begins with the class itself and goes up to its ancestors, so the loop below
    // runs it backwards. Ancestors without a declaration add nothing here; the second half of the
    // constructor reports them for classes that have a provider.
    std::vector<std::string> chain = declarations.lineage(c.name, registry);
    // Root first, so that a class's own declaration replaces an ancestor's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (const ClassDecl* decl = declarations.find(*it))
        for (const FeatureDecl& p : decl->properties) resolved.by_key[lower(p.name)] = &p;
    classes_.emplace(lower(c.name), std::move(resolved));
  }

  // Where the two disagree.
  for (const om::ClassEntry& e : registry.classes()) {
    const ClassDecl* decl = declarations.find(e.name);
    // A declaration that names no superclass is not compared, even when the registry gives the
    // class a parent.
    if (decl && !decl->superclass.empty() && !bmc::equal_ignoring_case(decl->superclass, e.parent))
      problems_.push_back("class " + e.name + " is declared with superclass " + decl->superclass +
                          " but registered under " + (e.parent.empty() ? "no parent" : e.parent));
    // The remaining checks concern classes with a provider; others have had their superclass
    // compared and are done.
    if (!e.kinds) continue;
    if (!decl) {
      problems_.push_back("class " + e.name + " has a provider but no declaration");
      continue;
    }
    const std::vector<std::string> chain = declarations.lineage(e.name, registry);
    // Starts at 1 because entry 0 is the class itself, whose declaration was found above.
    for (std::size_t i = 1; i < chain.size(); ++i)
      if (!declarations.find(chain[i]))
        problems_.push_back("class " + chain[i] + ", an ancestor of " + e.name +
                            ", has no declaration");
    for (const std::string& key : registry.key_names(e.name)) {
      const FeatureDecl* p = declarations.property(e.name, key, registry);
      if (!p || !p->key)
        problems_.push_back("class " + e.name + " has the registered key " + key +
                            (p ? " declared without [Key]" : " undeclared"));
    }
  }
  // std::unique drops only neighbouring equals, so the sort must come first; it also makes the
  // order of the problems independent of the registry's.
  std::sort(problems_.begin(), problems_.end());
  problems_.erase(std::unique(problems_.begin(), problems_.end()), problems_.end());
}

const TypeCheck::Resolved* TypeCheck::find(std::string_view cls) const {
  auto it = classes_.find(lower(cls));
  return it == classes_.end() ? nullptr : &it->second;
}

om::Status TypeCheck::check(const CMPIInstance* instance) const {
  if (!instance) return {CMPI_RC_ERR_FAILED, "a provider returned no instance"};
  CMPIObjectPath* path = CMGetObjectPath(instance, nullptr);
  // Without a path the class name stays empty, and the failed lookup is then reported as "(no
  // class)".
  const std::string cls = path ? string_text(CMGetClassName(path, nullptr)) : "";
  const Resolved* resolved = find(cls);
  if (!resolved)
    return {CMPI_RC_ERR_FAILED, (cls.empty() ? "(no class)" : cls) +
                                    ": the provider returned an instance of a class that is "
                                    "not declared"};
  const CMPICount n = CMGetPropertyCount(instance, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetPropertyAt(instance, i, &name, nullptr);
    const std::string property = string_text(name);
    auto it = resolved->by_key.find(lower(property));
    if (it == resolved->by_key.end())
      return {CMPI_RC_ERR_FAILED, resolved->name + "." + property +
                                      ": the provider returned a property the class does not "
                                      "declare"};
    // Only the type is looked at, not the value or its state, so a null value must carry the
    // declared type too. Declared properties that the instance leaves out are not reported.
    if (!fits(*it->second, d.type))
      return {CMPI_RC_ERR_FAILED, resolved->name + "." + property + ": the provider returned " +
                                      given_text(d.type) + ", the class declares " +
                                      declared_text(*it->second)};
  }
  return {};
}

}  // namespace cimxml
