// CIM names (classes, properties, methods, parameters, namespaces) compare
// without regard to ASCII case.
#ifndef CIMXML_SRC_NAMES_H
#define CIMXML_SRC_NAMES_H

#include <strings.h>

#include <string_view>

namespace cimxml {

inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cimxml

#endif  // CIMXML_SRC_NAMES_H
