// DSP0201 value texts and CIM type names (see value_text.h); the reading
// of value texts, which makes broker objects, is in value_parse.cpp.

#include "value_text.h"

#include <cmpimacs.h>

#include <charconv>
#include <cmath>

#include "bmc/text.h"

namespace cimxml {

namespace {

// Maps CIM type names to CMPI types and back through one table, and writes scalar values as text.
// Both name lookups scan kTypes, so a type added there is known in both directions at once; its
// value text still needs a case of its own in scalar_text(). That function hands characters and
// reals to helpers and reports a missing object as nullopt, which keeps it apart from an empty
// string.
struct TypeName {
  const char* name;
  CMPIType type;
};

constexpr TypeName kTypes[] = {
    {"boolean", CMPI_boolean}, {"char16", CMPI_char16},     {"string", CMPI_string},
    {"uint8", CMPI_uint8},     {"sint8", CMPI_sint8},       {"uint16", CMPI_uint16},
    {"sint16", CMPI_sint16},   {"uint32", CMPI_uint32},     {"sint32", CMPI_sint32},
    {"uint64", CMPI_uint64},   {"sint64", CMPI_sint64},     {"real32", CMPI_real32},
    {"real64", CMPI_real64},   {"datetime", CMPI_dateTime}, {"reference", CMPI_ref},
};

std::string char16_text(CMPIChar16 c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

template <class T>
std::string real_text(T value) {
  // Both special cases are settled before std::to_chars, which would spell them "nan" and "inf".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  // Gives the shortest text that reads back as the same T. It matters that a real32 arrives here
  // as a float: 0.1f is written "0.1", whereas widened to double it would show the digits of its
  // rounding error.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

}  // namespace

std::optional<CMPIType> type_from_name(std::string_view name) {
  for (const TypeName& t : kTypes)
    if (bmc::equal_ignoring_case(t.name, name)) return t.type;
  return std::nullopt;
}

const char* type_name(CMPIType type) {
  // The array flag is dropped, so an array type gets the name of its elements; callers such as
  // declared_text() add the "[]" themselves.
  type &= ~CMPI_ARRAY;
  // These two share a name with CMPI_string and are kept out of the table, so that
  // type_from_name("string") has one answer.
  if (type == CMPI_chars || type == CMPI_instance) return "string";
  for (const TypeName& t : kTypes)
    if (t.type == type) return t.name;
  return nullptr;
}

bool is_text_type(CMPIType type) {
  return type != CMPI_ref && type != CMPI_instance && type_name(type) != nullptr;
}

// The value is a union, so the type must be the one it was stored with. It must also come without
// the array flag, as the cases match exactly and an array type yields nullopt.
std::optional<std::string> scalar_text(CMPIType type, const CMPIValue& v) {
  switch (type) {
    case CMPI_boolean:
      return v.boolean ? "TRUE" : "FALSE";
    case CMPI_char16:
      return char16_text(v.char16);
    case CMPI_uint8:
      // The 8-bit types are widened to int by std::to_string and so come out as digits, not as a
      // character.
      return std::to_string(v.uint8);
    case CMPI_sint8:
      return std::to_string(v.sint8);
    case CMPI_uint16:
      return std::to_string(v.uint16);
    case CMPI_sint16:
      return std::to_string(v.sint16);
    case CMPI_uint32:
      return std::to_string(v.uint32);
    case CMPI_sint32:
      return std::to_string(v.sint32);
    case CMPI_uint64:
      return std::to_string(v.uint64);
    case CMPI_sint64:
      return std::to_string(v.sint64);
    case CMPI_real32:
      return real_text(v.real32);
    case CMPI_real64:
      return real_text(v.real64);
    case CMPI_string: {
      const char* p = v.string ? CMGetCharPtr(v.string) : nullptr;
      if (!p) return std::nullopt;
      return std::string(p);
    }
    case CMPI_dateTime: {
      if (!v.dateTime) return std::nullopt;
      CMPIString* s = CMGetStringFormat(v.dateTime, nullptr);
      const char* p = s ? CMGetCharPtr(s) : nullptr;
      if (!p) return std::nullopt;
      return std::string(p);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace cimxml
