// Reading the data store for one operation: a handle that is closed when it
// goes out of scope, and texts of store rows taken within their fields
// whether or not the row terminates them.

#ifndef HARDWARE_STOREROWS_H
#define HARDWARE_STOREROWS_H

#include <cstring>
#include <string>

#include "BmcAccess.h"

namespace hw {

class Store {
 public:
  Store() : open_(PH_CreateDBHandle(&handle_) == 0) {}
  ~Store() {
    if (open_) PH_CloseDBHandle(handle_);
  }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  bool open() const { return open_; }
  DBHandle get() const { return handle_; }

 private:
  DBHandle handle_ = nullptr;
  bool open_ = false;
};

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
