// Reading DSP0201 value texts into CMPI values (see value_text.h).  Strings
// and date-times are made through the object manager's broker, so this part
// stays with the front; the rest of value_text is shared with the export
// renderer.

#include <cmpimacs.h>

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bmc/text.h"
#include "errors.h"
#include "om/broker.h"
#include "value_text.h"

namespace cimxml {

namespace {

// Turns the text of one scalar into a CMPIValue, or reports through invalid_parameter() why it
// can't. parse_scalar() picks the reader by type: integers go through read_integer() for sign and
// magnitude and then through fits() for the range of the target, while reals and characters have
// readers of their own. Those helpers answer with a bool and leave the error to parse_scalar(),
// which raises it in one place at its end. Blanks around a value are dropped except for strings
// and characters, where they are content.
std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The type must have a name, since type_name() is appended to a string here; parse_scalar() checks
// that before calling.
[[noreturn]] void bad(std::string_view what, std::string_view text, CMPIType type) {
  invalid_parameter(std::string(what) + ": '" + std::string(text) + "' is not a valid " +
                    type_name(type) + " value");
}

// [+-]digits or [+-]0xhex; the magnitude and whether a minus sign came.
bool read_integer(std::string_view s, std::uint64_t* magnitude, bool* negative) {
  *negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    *negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // At least one digit must follow the prefix. A bare "0x" stays decimal, where reading stops at
  // the "x" and the end test below refuses it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // The one sign allowed has been taken already, so a second one, as in "--5" or "0x-5", is
  // refused.
  if (s.empty() || s.front() == '+' || s.front() == '-') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *magnitude, base);
  // The whole text must have been used: "12a" stops early and fails. A magnitude above 64 bits
  // fails through the error code.
  return ec == std::errc() && end == s.data() + s.size();
}

// Stores the number only if T can hold it; otherwise *out is left as it was. T is deduced from the
// CMPIValue member the caller passes, so that member decides the range.
template <class T>
bool fits(std::uint64_t magnitude, bool negative, T* out) {
  if constexpr (std::is_unsigned_v<T>) {
    // "-0" is still zero and so is accepted for unsigned types.
    if (negative && magnitude != 0) return false;
    if (magnitude > std::numeric_limits<T>::max()) return false;
    *out = static_cast<T>(magnitude);
  } else {
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (negative) {
      // The negative side reaches one further than the positive. For sint8 the limit is 127, so a
      // magnitude of 128 passes and becomes -(127) - 1 = -128, while 129 is refused.
      if (magnitude > limit + 1) return false;
      // -(magnitude) computed without overflowing at the type's minimum.
      *out = magnitude == 0 ? T{0} : static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    } else {
      if (magnitude > limit) return false;
      *out = static_cast<T>(magnitude);
    }
  }
  return true;
}

bool read_real(std::string_view s, double* out) {
  if (s == "INF" || s == "+INF") {
    *out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (s == "-INF") {
    *out = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (s == "NaN") {
    *out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // std::from_chars takes no leading plus sign, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                     s.front() == '.'))
    return false;  // from_chars would also take "inf" and "nan" spellings
  // A number beyond the range of double, such as 1e999, comes back with an error code and is
  // refused, not turned into infinity.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Exactly one character of the Basic Multilingual Plane, as UTF-8.
bool read_char16(std::string_view s, CMPIChar16* out) {
  // Plain char may be signed, so bytes are compared as unsigned; otherwise those from 0x80 up
  // could be negative and miss the tests below.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) {
    *out = b(0);
    return true;
  }
  // Lead bytes 0xC0 and 0xC1 could only spell characters that fit in one byte, so the range starts
  // at 0xC2. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
  if (s.size() == 2 && b(0) >= 0xC2 && b(0) <= 0xDF && (b(1) & 0xC0) == 0x80) {
    *out = static_cast<CMPIChar16>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
    return true;
  }
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    unsigned c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // Refuses values that belong in a shorter form, and the surrogates, which are not characters
    // on their own.
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *out = static_cast<CMPIChar16>(c);
    return true;
  }
  return false;
}

}  // namespace

CMPIValue parse_scalar(std::string_view raw, CMPIType type, std::string_view what) {
  CMPIValue v{};
  if (type == CMPI_string) {
    // The string is taken untrimmed. The copy supplies the terminating zero that a string_view
    // need not have; a zero byte inside the text would end the string there.
    v.string = CMNewString(om::broker(), std::string(raw).c_str(), nullptr);
    return v;
  }
  const std::string_view s = trim(raw);
  std::uint64_t magnitude = 0;
  bool negative = false;
  bool ok = false;
  switch (type) {
    case CMPI_boolean:
      ok = bmc::equal_ignoring_case(s, "true") || bmc::equal_ignoring_case(s, "false");
      v.boolean = bmc::equal_ignoring_case(s, "true");
      break;
    case CMPI_char16:
      ok = read_char16(raw, &v.char16);  // a blank is a character here
      break;
    case CMPI_uint8:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.uint8);
      break;
    case CMPI_sint8:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.sint8);
      break;
    case CMPI_uint16:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.uint16);
      break;
    case CMPI_sint16:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.sint16);
      break;
    case CMPI_uint32:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.uint32);
      break;
    case CMPI_sint32:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.sint32);
      break;
    case CMPI_uint64:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.uint64);
      break;
    case CMPI_sint64:
      ok = read_integer(s, &magnitude, &negative) && fits(magnitude, negative, &v.sint64);
      break;
    case CMPI_real32: {
      double d = 0;
      // INF and NaN pass, since real32 has them too, but a finite value such as 1e39 is refused
      // because no real32 can hold it.
      ok = read_real(s, &d) && (!std::isfinite(d) || std::fabs(d) <= FLT_MAX);
      v.real32 = static_cast<float>(d);
      break;
    }
    case CMPI_real64:
      ok = read_real(s, &v.real64);
      break;
    case CMPI_dateTime: {
      CMPIStatus rc{CMPI_RC_OK, nullptr};
      v.dateTime = CMNewDateTimeFromChars(om::broker(), std::string(s).c_str(), &rc);
      ok = rc.rc == CMPI_RC_OK && v.dateTime;
      break;
    }
    // References, instances and array types end up here with ok still false, and so are reported
    // as errors.
    default:
      break;
  }
  if (!ok) {
    // This test must come before bad(), which can't word its message for a type without a name.
    if (!type_name(type)) invalid_parameter(std::string(what) + ": a value of an unknown type");
    bad(what, raw, type);
  }
  return v;
}

}  // namespace cimxml
