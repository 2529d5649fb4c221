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
// real32, real64, datetime) or "<Class> REF".  Qualifiers in brackets may
// be any names, each with an optional parenthesised literal; Key, In and
// Out are kept (In is true and Out false unless given), and a string
// qualified EmbeddedInstance("<Class>") or EmbeddedObject holds an
// embedded instance (type CMPI_instance); the rest are read and ignored,
// so declarations can be copied from published MOF.  Default
// values, instance declarations and pragmas are not part of the subset.
#ifndef CIMXML_DECLARATIONS_H
#define CIMXML_DECLARATIONS_H

#include <cmpidt.h>

#include <string>
#include <string_view>
#include <vector>

#include "om/status.h"

namespace cimxml {

// A property or a method parameter.
struct FeatureDecl {
  std::string name;
  CMPIType type = CMPI_string;  // scalar type; CMPI_ref for a reference,
                                // CMPI_instance for an embedded instance
  bool array = false;
  std::string reference_class;  // for references
  bool key = false;             // properties
  bool in = true, out = false;  // parameters
};

struct MethodDecl {
  std::string name;
  CMPIType return_type = CMPI_uint32;
  std::vector<FeatureDecl> parameters;
};

struct ClassDecl {
  std::string name;
  std::string superclass;  // empty for none
  std::vector<FeatureDecl> properties;
  std::vector<MethodDecl> methods;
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

 private:
  std::vector<ClassDecl> classes_;
};

}  // namespace cimxml

#endif  // CIMXML_DECLARATIONS_H
