/*
 * Texts as every library and program of the tree reads them (header only,
 * so that constant expressions can use it too): names compared as CIM
 * compares them (class, property, key, method and section names are equal
 * when their ASCII letters match ignoring case), and the text of a
 * fixed-width record field.
 */
#ifndef BMC_TEXT_H
#define BMC_TEXT_H

#ifdef __cplusplus
#include <string.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace bmc {

// Whether a and b are equal with ASCII letters compared ignoring case.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The same for C texts; a NULL text equals nothing.
constexpr bool equal_ignoring_case(const char *a, const char *b) {
  return a && b && equal_ignoring_case(std::string_view(a), std::string_view(b));
}

// The text with its ASCII letters in lower case: two texts fold to the same
// key exactly when equal_ignoring_case holds, so it keys maps of names.
inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The text of a fixed-width field that may fill its width without a NUL:
// the bytes up to the first NUL or the field's end, never past it.
inline std::string text_of(const char *field, std::size_t width) {
  return std::string(field, ::strnlen(field, width));
}
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  return text_of(field, N);
}

}  // namespace bmc

#endif /* __cplusplus */

#endif /* BMC_TEXT_H */
