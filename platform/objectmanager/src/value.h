// CMPI values inside broker objects: checking a caller's type code, deep
// copies in and out, ordered name -> value lists, and the guards that keep
// C++ exceptions from crossing the function tables.
#ifndef OM_SRC_VALUE_H
#define OM_SRC_VALUE_H

#include <cmpift.h>
#include <cxxabi.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bmc/text.h"
#include "heap.h"

namespace om::detail {

// chars becomes string (with or without the array flag); other codes stay.
CMPIType stored_type(CMPIType type);

// Copies the caller's value of `type` into `out`, deep: encapsulated values
// are duplicated as children of the receiving container.  For CMPI_chars
// `value` points at the text itself, not at a CMPIValue.  Only the bytes of
// the named type are read (callers pass pointers to a bare CMPIUint16 and
// the like).  A null `value`, or a null object pointer inside it, stores a
// null value of that type.  Answers CMPI_RC_OK, CMPI_RC_ERR_INVALID_HANDLE
// (a dead object), CMPI_RC_ERR_TYPE_MISMATCH (an array of another element
// type) or CMPI_RC_ERR_INVALID_DATA_TYPE (a type that cannot be stored).
CMPIrc store_value(const CMPIValue* value, CMPIType type, CMPIData* out);

// A copy of stored data whose encapsulated parts get the given owner.
CMPIData copy_data(const CMPIData& data, Owner owner);

// Frees the encapsulated parts of stored data and makes it null.
void drop_data(CMPIData& data);

// What a getter answers for a name that is not there.
CMPIData missing_data();

// An ordered list of named values (properties, keys, arguments, context
// entries).  Setting an existing name replaces its value in place.
class NamedValues {
 public:
  NamedValues() = default;
  NamedValues(const NamedValues& other);
  NamedValues& operator=(const NamedValues&) = delete;
  ~NamedValues();

  const CMPIData* find(std::string_view name) const;
  // Stores the caller's value (see store_value) under `name`.
  CMPIrc set(std::string_view name, const CMPIValue* value, CMPIType type,
             CMPIValueState extra_state = 0);
  // Stores a string value.
  void put_text(std::string_view name, std::string_view text);
  // Stores already-owned data; takes its encapsulated parts.
  void put(std::string_view name, CMPIData data);
  void erase_if_not(const std::vector<std::string>& keep);
  std::size_t size() const { return items_.size(); }
  const std::string& name_at(std::size_t i) const { return items_[i].first; }
  void rename_at(std::size_t i, std::string name) { items_[i].first = std::move(name); }
  const CMPIData& data_at(std::size_t i) const { return items_[i].second; }

 private:
  std::vector<std::pair<std::string, CMPIData>> items_;
};

inline void set_rc(CMPIStatus* rc, CMPIrc code, CMPIString* msg = nullptr) {
  if (rc) {
    rc->rc = code;
    rc->msg = msg;
  }
}

inline CMPIStatus status_of(CMPIrc code) { return CMPIStatus{code, nullptr}; }

// Runs a function-table body that answers a CMPIStatus; an escaping
// exception becomes CMPI_RC_ERROR_SYSTEM (out of memory) or
// CMPI_RC_ERR_FAILED.  The one exception let through is the forced unwind
// of pthread_cancel and pthread_exit: a provider thread cancelled inside an
// up-call must unwind through us (ending its scopes on the way), and
// swallowing it would abort the process.  That is also why the table
// entries are not declared noexcept.
template <class F>
CMPIStatus guard_status(F&& body) {
  try {
    return body();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::bad_alloc&) {
    return status_of(CMPI_RC_ERROR_SYSTEM);
  } catch (...) {
    return status_of(CMPI_RC_ERR_FAILED);
  }
}

// The same for bodies that answer a value and report through `rc`.
template <class R, class F>
R guard(CMPIStatus* rc, R failed, F&& body) {
  try {
    return body();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::bad_alloc&) {
    set_rc(rc, CMPI_RC_ERROR_SYSTEM);
  } catch (...) {
    set_rc(rc, CMPI_RC_ERR_FAILED);
  }
  return failed;
}

}  // namespace om::detail

#endif  // OM_SRC_VALUE_H
