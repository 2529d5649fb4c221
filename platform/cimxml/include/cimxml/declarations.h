// Class declarations: the properties and methods of classes, for what a
// client asks of the class itself (GetClass) and for typing method
// parameters that arrive without a type.
//
// Providers carry no schema, and CIM-XML method parameters travel untyped
// unless the client adds PARAMTYPE, so the object manager keeps a small
// declaration file in a subset of MOF:
//
//   // comments, and /* comments */
//   class OmTest_Parent : OmTest_Base {
//     [Key] string Name;
//     uint32 Value;
//     uint16 Codes[];
//     CIM_ManagedElement REF Owner;
//     uint32 Add([In] uint32 A, [In] uint32 B, [In(false), Out] uint32 Sum,
//                [In] string Names[], [In] CIM_ManagedElement REF Target);
//   };
//
// Types are the CIM type names (boolean, string, char16, uint8 ... sint64,
// real32, real64, datetime) or "<Class> REF"; names compare without regard
// to case.  Qualifiers in brackets may be any names, each with an optional
// parenthesised value (a literal, adjacent string literals, or null) or a
// brace list.  Every qualifier is kept as declared, on classes, properties,
// methods and parameters, for what the class operations answer; the
// qualifiers of DSP0004 that the MOF files use have their standard type and
// flavor (Key is a boolean that cannot be overridden and passes to
// subclasses, Abstract a boolean that stays with its class, ...), any other
// takes its type from its value and the default flavor.  Key, In, Out,
// EmbeddedInstance and EmbeddedObject also set the fields the object
// manager reads (In is true and Out false unless given), so declarations
// can be copied from published MOF.  A property's default value ("= 5",
// "= {1, 2}") is read and ignored.  Instance declarations, qualifier
// declarations, explicit flavors and pragmas are not part of the subset.
//
// A class's superclass is the one its declaration names; a declaration
// without one takes the registration's parent (see Declarations::lineage).
// A property or method that a class declares again is the inherited one
// unless the redeclaration carries Override: the class operations give it
// its ancestor's origin.
#ifndef CIMXML_DECLARATIONS_H
#define CIMXML_DECLARATIONS_H

#include <cmpidt.h>

#include <string>
#include <string_view>
#include <vector>

#include "om/object_manager.h"
#include "om/registry.h"
#include "om/status.h"

namespace cimxml {

// A qualifier as declared, with the type and flavor of its name.
struct QualifierDecl {
  std::string name;
  CMPIType type = CMPI_boolean;  // of its value, or of each element of an array
  bool array = false;
  bool null = false;                // declared with the value null
  std::vector<std::string> values;  // the value (one), or the array's elements, as text
  bool overridable = true;          // the flavor: EnableOverride or DisableOverride,
  bool to_subclass = true;          // ToSubclass or Restricted,
  bool translatable = false;        // Translatable
};
using Qualifiers = std::vector<QualifierDecl>;

// The qualifier of that name (any case), or nullptr.
const QualifierDecl* find_qualifier(const Qualifiers& qualifiers, std::string_view name);

// A property or a method parameter.
struct FeatureDecl {
  std::string name;
  CMPIType type = CMPI_string;  // scalar type; CMPI_ref for a reference
  bool array = false;
  std::string reference_class;  // for references
  bool key = false;             // properties
  bool embedded = false;        // a string carrying an instance (EmbeddedInstance/Object)
  bool in = true, out = false;  // parameters
  Qualifiers qualifiers;
};

struct MethodDecl {
  std::string name;
  CMPIType return_type = CMPI_uint32;
  std::vector<FeatureDecl> parameters;
  Qualifiers qualifiers;
};

struct ClassDecl {
  std::string name;
  std::string superclass;  // empty for none
  std::vector<FeatureDecl> properties;
  std::vector<MethodDecl> methods;
  Qualifiers qualifiers;
  std::string origin;  // "file:line" of the class keyword

  const FeatureDecl* property(std::string_view name) const;
  const MethodDecl* method(std::string_view name) const;
};

class Declarations {
 public:
  // Reads a declaration file and adds its classes.  Errors name the file
  // and line; on error nothing of the file is added.
  om::Status load_file(const std::string& path);
  om::Status add(std::string_view text, std::string_view origin = "<text>");

  // The class of that name (any case), or nullptr.
  const ClassDecl* find(std::string_view cls) const;
  const std::vector<ClassDecl>& classes() const { return classes_; }

  // The class and its ancestors, the class first, each spelled as
  // registered (else as declared).  The superclass of a class is the one
  // its declaration names, else its registration's parent; a cycle ends
  // the walk.
  std::vector<std::string> lineage(std::string_view cls, const om::Registry& registry) const;

  // The declaration of a property or method of `cls` or of its nearest
  // ancestor that declares it, or nullptr.
  const FeatureDecl* property(std::string_view cls, std::string_view name,
                              const om::Registry& registry) const;
  const MethodDecl* method(std::string_view cls, std::string_view name,
                           const om::Registry& registry) const;

 private:
  std::vector<ClassDecl> classes_;
};

// The spelling a class, or its nearest ancestor that declares it, gives a
// property, for om::ObjectManager::set_property_spelling.  The
// declarations and the registry must outlive what it returns.
om::PropertySpelling property_spelling(const Declarations& declarations,
                                       const om::Registry& registry);

}  // namespace cimxml

#endif  // CIMXML_DECLARATIONS_H
