// The registration table: which provider serves which class, in which
// namespaces, and how the served classes descend from one another.
//
// File format: one class per line, six fields and an optional seventh
// separated by blanks, '#' starts a comment.
//
//   # class          parent             namespaces lib  prov kinds    keys
//   CIM_ManagedElement -                  -          -    -    -
//   CIM_Chip           CIM_ManagedElement root/cimv2 prof Prof instance keys=Tag,CreationClassName
//
//   class       the CIM class name (compared without regard to case);
//   parent      its superclass, or "-" for a root class; a parent that has no
//               line of its own is known as a class without a provider;
//   namespaces  comma-separated namespaces the provider serves, or "-";
//   library     "name" for /usr/local/lib/libname.so under the system root,
//               or a path containing '/' used as it stands; "-" for none;
//               "builtin" for a provider the object manager program carries
//               itself (ObjectManager::add_builtin_provider);
//   provider    the factory prefix: <provider>_Create_InstanceMI, ...;
//   kinds       comma-separated from instance, method, indication,
//               association; "-" for none.  A class without a provider may
//               name "association" alone: it is an association class whose
//               instances the object manager keeps itself (it keeps none);
//   keys        optional: "keys=" and the comma-separated names of the
//               class's key properties in key-list order.  Providers may
//               build instances on key-less paths; a front that must name
//               such an instance completes its path from these names.
//
// A class without a provider is still part of the hierarchy: a request for
// it reaches its descendants.  A class is known in a namespace when it is
// registered there or when one of its descendants is.
#ifndef OM_REGISTRY_H
#define OM_REGISTRY_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "om/status.h"

namespace om {

// The library name of providers built into the object manager program.
inline constexpr const char* kBuiltinLibrary = "builtin";

enum ProviderKind : unsigned {
  kInstanceProvider = 1,
  kMethodProvider = 2,
  kIndicationProvider = 4,
  kAssociationProvider = 8,
};

struct ClassEntry {
  std::string name;
  std::string parent;                   // empty for a root class
  std::vector<std::string> namespaces;  // as registered
  std::string library;                  // empty when no provider
  std::string provider;
  unsigned kinds = 0;             // ProviderKind bits of its provider
  bool association = false;       // registered as an association class
  std::vector<std::string> keys;  // key property names, empty when not registered
  std::string origin;             // "file:line" of its line, for messages

  bool serves(std::string_view name_space) const;
};

class Registry {
 public:
  // Reads a registration file and adds its classes.  Errors name the file
  // and line; on error nothing of the file is added.
  Status load_file(const std::string& path);
  // Adds the lines of `text`; `origin` names it in error messages.
  Status add(std::string_view text, std::string_view origin = "<text>");

  // The class of that name (any case), or nullptr when unknown.
  const ClassEntry* find(std::string_view cls) const;
  // True when `cls` is `ancestor` or descends from it (any case).
  bool is_a(std::string_view cls, std::string_view ancestor) const;
  // True when some class is registered in the namespace.
  bool serves_namespace(std::string_view name_space) const;
  // True when the class is registered in the namespace or has a descendant
  // that is.
  bool known_in(std::string_view cls, std::string_view name_space) const;
  // Every class known in the namespace, once: the registered ones in file
  // order, then the parents without a line of their own as first met.
  std::vector<std::string> classes_known_in(std::string_view name_space) const;
  // The class itself and then its descendants, in file order, that have a
  // provider of `kind` serving `name_space`.
  std::vector<const ClassEntry*> family(std::string_view cls, std::string_view name_space,
                                        ProviderKind kind) const;
  // True when the class, or one of its ancestors, is registered as an
  // association class.
  bool is_association(std::string_view cls) const;
  // The key property names of the class: its own, else those of its nearest
  // ancestor that registers some (keys are inherited); empty when none does.
  const std::vector<std::string>& key_names(std::string_view cls) const;
  const std::vector<ClassEntry>& classes() const { return classes_; }

 private:
  // Calls visit(name) for each class registered in the namespace and each
  // of its ancestors, up to the root; it stops when visit answers true.
  template <class Visit>
  bool each_known(std::string_view name_space, Visit&& visit) const;

  std::vector<ClassEntry> classes_;
  // Each class's position in classes_ by its name in lower case: find() is
  // asked for every step up a class's ancestry.
  std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace om

#endif  // OM_REGISTRY_H
