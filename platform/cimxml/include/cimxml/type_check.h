// The check of providers' instances against the class declarations, as a
// standard object manager checks them against its class repository, so
// that a provider publishing a property its class does not have, or with
// another type, fails at once with a message saying where.
//
// An instance passes when its class (the class of its object path) has a
// declaration of its own, and every property it carries is declared by
// that class or one of its ancestors (see Declarations::lineage; names in
// any case, the nearest declaration counting) with exactly the type the
// value has:
//   - the same scalar type (CMPI_chars is a string), as an array exactly
//     when declared as one (uint16 X[] wants CMPI_uint16A);
//   - a reference (CMPI_ref, or CMPI_refA) for "<Class> REF";
//   - for a string declared [EmbeddedInstance(...)] or [EmbeddedObject],
//     an embedded instance (CMPI_instance) or a string;
//   - a null value counts by the type it was set with.
// Anything else is refused with CMPI_RC_ERR_FAILED and a message naming
// the class and the property ("CIM_NumericSensor.SettableThresholds: the
// provider returned string, the class declares uint16[]").  Not checked: which properties are
// present (keys included), the class a reference points to, and the properties of embedded
// instances.
//
// The declarations and the registration are read once, when the check is
// made; check() then costs one lookup per property and may run on any
// thread.
#ifndef CIMXML_TYPE_CHECK_H
#define CIMXML_TYPE_CHECK_H

#include <cmpidt.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cimxml/declarations.h"
#include "om/object_manager.h"

namespace cimxml {

class TypeCheck {
 public:
  // Keeps no reference to the registration; the declarations must outlive
  // the check.
  TypeCheck(const Declarations& declarations, const om::Registry& registry);

  om::Status check(const CMPIInstance* instance) const;

  // The check as the object manager takes it; the TypeCheck must outlive
  // every request.
  om::InstanceCheck as_instance_check() const {
    return [this](const CMPIInstance* instance) { return check(instance); };
  }

  // Where the declarations and the registration disagree, one text each:
  // a class with a provider but no declaration, a class in the lineage of
  // such a class without a declaration, a declared superclass other than
  // the registered parent, a registered key the lineage does not declare
  // as a [Key] property.  Empty when they agree.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  struct Resolved {
    std::string name;                                  // as declared
    std::map<std::string, const FeatureDecl*> by_key;  // lower-case name -> nearest declaration
  };

  const Resolved* find(std::string_view cls) const;

  std::map<std::string, Resolved> classes_;  // lower-case name -> class
  std::vector<std::string> problems_;
};

}  // namespace cimxml

#endif  // CIMXML_TYPE_CHECK_H
