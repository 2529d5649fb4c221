// CMPIEnumeration: the results of an up-call, read once from the front with
// getNext.  The values it hands out stay owned by the enumeration and live
// as long as it does.

#include "objects.h"

namespace om::detail {

namespace {

EnumerationObj* enumeration_of(const CMPIEnumeration* en) {
  return Heap::get().find<EnumerationObj>(en);
}

CMPIData get_next(const CMPIEnumeration* en, CMPIStatus* rc) {
  EnumerationObj* self = enumeration_of(en);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  // At the end the cursor stays put, so further calls keep answering ERR_NOT_FOUND. An empty
  // enumeration does so on the first call.
  if (self->cursor >= self->items.size()) {
    set_rc(rc, CMPI_RC_ERR_NOT_FOUND);
    return missing_data();
  }
  set_rc(rc, CMPI_RC_OK);
  // Reading moves the cursor even though the handle is const; there is no way here to set it back.
  return self->items[self->cursor++];
}

CMPIBoolean has_next(const CMPIEnumeration* en, CMPIStatus* rc) {
  EnumerationObj* self = enumeration_of(en);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self && self->cursor < self->items.size() ? 1 : 0;
}

// All items (read or not) as a new array.
CMPIArray* to_array(const CMPIEnumeration* en, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIArray*>(nullptr), [&]() -> CMPIArray* {
    EnumerationObj* self = enumeration_of(en);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    // Filled before the heap adopts it, so no half-filled array is ever visible through a handle.
    auto array = std::make_unique<ArrayObj>(0, self->element_type);
    for (const CMPIData& item : self->items)
      array->elements.push_back(copy_data(item, Owner::kContainer));
    set_rc(rc, CMPI_RC_OK);
    return Heap::get().adopt(std::move(array), Owner::kScope)->cmpi();
  });
}

}  // namespace

const CMPIEnumerationFT kEnumerationFT = {
    CMPICurrentVersion,
    [](CMPIEnumeration* e) { return release_entry<EnumerationObj>(e); },
    [](const CMPIEnumeration* e, CMPIStatus* rc) { return clone_entry<EnumerationObj>(e, rc); },
    get_next,
    has_next,
    to_array,
};

// The base is built anew from the function table rather than copied. The cursor is copied, so a
// clone made after two reads goes on with the third item.
EnumerationObj::EnumerationObj(const EnumerationObj& other)
    : Encapsulated(&kEnumerationFT), element_type(other.element_type), cursor(other.cursor) {
  // With the space reserved, push_back cannot fail on growth and lose a value that was just
  // copied.
  items.reserve(other.items.size());
  for (const CMPIData& item : other.items) items.push_back(copy_data(item, Owner::kContainer));
}

// The items are container-owned copies, so no scope frees them and the enumeration has to.
EnumerationObj::~EnumerationObj() {
  for (CMPIData& item : items) drop_data(item);
}

std::unique_ptr<Object> EnumerationObj::duplicate() const {
  return std::make_unique<EnumerationObj>(*this);
}

CMPIrc EnumerationObj::append(const CMPIValue* value, CMPIType type) {
  CMPIData data;
  CMPIrc rc = store_value(value, type, &data);
  // A refused value leaves the enumeration as it was.
  if (rc != CMPI_RC_OK) return rc;
  try {
    items.push_back(data);
  } catch (...) {
    // Until push_back succeeds nothing owns the stored value, so it has to be dropped here before
    // the exception goes on.
    drop_data(data);
    throw;
  }
  return CMPI_RC_OK;
}

}  // namespace om::detail
