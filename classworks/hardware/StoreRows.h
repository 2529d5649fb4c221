// Reading the data store for one operation: the core's scoped handle, and
// texts of store rows taken within their fields whether or not the row
// terminates them.

#ifndef HARDWARE_STOREROWS_H
#define HARDWARE_STOREROWS_H

#include <cstring>
#include <string>

#include "ScopedAccess.h"

namespace hw {

// The store handle of one operation.
using cw::Store;

// A row text of up to N bytes.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

// A row text that runs from field to at most limit bytes (the end of its row).
inline std::string text_of(const char *field, std::size_t limit) {
  return std::string(field, ::strnlen(field, limit));
}

}  // namespace hw

#endif  // HARDWARE_STOREROWS_H
