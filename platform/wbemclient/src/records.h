// Building the client records in C++: heap copies of texts, owners that
// free a record with its Free_ function, and appending to a record chain.
// Allocation failures throw std::bad_alloc; every exported function catches
// it and answers as its contract says.
#ifndef WBEMCLIENT_SRC_RECORDS_H
#define WBEMCLIENT_SRC_RECORDS_H

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "wbemclient.h"

namespace wbem {

// A malloc'ed, NUL-terminated copy.
inline char *dup(std::string_view text) {
  char *out = static_cast<char *>(std::malloc(text.size() + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}
// A copy of a C text, NULL for NULL.
inline char *dup_or_null(const char *text) { return text ? dup(text) : nullptr; }

// A zeroed record from malloc, as a caller's own records are made.
template <class T>
T *zeroed() {
  T *out = static_cast<T *>(std::calloc(1, sizeof(T)));
  if (!out) throw std::bad_alloc();
  return out;
}

template <auto Free>
struct Freer {
  template <class T>
  void operator()(T *p) const {
    Free(p);
  }
};
using ValuePtr = std::unique_ptr<CIMValue, Freer<Free_Value>>;
using PropertyPtr = std::unique_ptr<CIMProperty, Freer<Free_Property>>;
using KeyBindingPtr = std::unique_ptr<CIMKeyBinding, Freer<Free_KeyBinding>>;
using InstanceNamePtr = std::unique_ptr<CIMInstanceName, Freer<Free_InstanceName>>;
using PropertyRefPtr = std::unique_ptr<CIMPropertyRef, Freer<Free_PropertyRef>>;
using InstancePtr = std::unique_ptr<CIMInstance, Freer<Free_Instance>>;
using NamedInstancePtr = std::unique_ptr<CIMNamedInstance, Freer<Free_NamedInstance>>;
using ErrorPtr = std::unique_ptr<CIMError, Freer<Free_Error>>;

// Appends to a chain linked through `next`: keeps the tail for the next
// append, so building a list of n records costs n steps.
template <class T>
class Chain {
 public:
  explicit Chain(T **head) : tail_(head) {
    while (*tail_) tail_ = &(*tail_)->next;
  }
  void append(T *record) {
    *tail_ = record;
    while (*tail_) tail_ = &(*tail_)->next;
  }

 private:
  T **tail_;
};

// A CIMError with the code and description.
inline CIMError *make_error(std::string_view code, std::string_view description) {
  ErrorPtr e(zeroed<CIMError>());
  e->code = dup(code);
  e->description = dup(description);
  return e.release();
}

}  // namespace wbem

#endif  // WBEMCLIENT_SRC_RECORDS_H
