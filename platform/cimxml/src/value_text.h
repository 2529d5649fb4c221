// CIM values in their DSP0201 text form, and the CIM type names of the
// TYPE and PARAMTYPE attributes, for every CMPI type that has one.
//
//   boolean          TRUE / FALSE (read in any case)
//   uint8 ... sint64 decimal, an optional sign, or 0x hexadecimal; range-checked
//   real32, real64   decimal with optional exponent, INF, -INF, NaN
//   char16           one character (UTF-8 in the document, at most U+FFFF)
//   string           the text itself
//   datetime         the 25-character DMTF form (absolute or interval)
//
// References and embedded instances are elements, not text; the encoder
// and decoder handle them.
#ifndef CIMXML_SRC_VALUE_TEXT_H
#define CIMXML_SRC_VALUE_TEXT_H

#include <cmpidt.h>
#include <cmpimacs.h>

#include <optional>
#include <string>
#include <string_view>

namespace cimxml {

// The text of a CMPI string; "" for none.
inline std::string string_text(CMPIString* s) {
  const char* p = s ? CMGetCharPtr(s) : nullptr;
  return p ? p : "";
}

// The CMPI type of a CIM type name ("uint16" -> CMPI_uint16, "reference"
// -> CMPI_ref); nullopt for a name that is not a CIM type.
std::optional<CMPIType> type_from_name(std::string_view name);

// The CIM type name of a scalar CMPI type (the array flag ignored;
// CMPI_chars is "string", CMPI_ref "reference", CMPI_instance "string"
// since an embedded instance travels as text); nullptr for types without
// one (ptr, args, enumeration, filter, class, null).
const char* type_name(CMPIType type);

// True for the scalar types parse_scalar and scalar_text handle.
bool is_text_type(CMPIType type);

// Reads `text` as a value of the scalar `type`.  Strings and date-times are
// made through the broker in the current scope.  Throws CimError
// CMPI_RC_ERR_INVALID_PARAMETER naming `what` when the text is not a value
// of that type.
CMPIValue parse_scalar(std::string_view text, CMPIType type, std::string_view what);

// The text of a scalar value of a text type; nullopt when it has none (a
// null string or date-time object).
std::optional<std::string> scalar_text(CMPIType type, const CMPIValue& value);

}  // namespace cimxml

#endif  // CIMXML_SRC_VALUE_TEXT_H
