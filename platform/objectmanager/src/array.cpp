// CMPIArray: a fixed number of elements of one type, each null until set.
// chars elements are kept as strings, so an array made for CMPI_chars
// reports CMPI_string as its element type.

#include "objects.h"

namespace om::detail {

namespace {

// Serves CMPIArray handles: size, element type, and reading and replacing elements by index. The
// length and the element type are fixed when new_array builds the object, and a later set may only
// bring a value of that type or a null. The array owns what its elements refer to, so replacing an
// element, copying the array and destroying it each go through the helpers that copy or drop data.
CMPICount get_size(const CMPIArray* array, CMPIStatus* rc) {
  auto* self = Heap::get().find<ArrayObj>(array);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? static_cast<CMPICount>(self->elements.size()) : 0;
}

CMPIType get_simple_type(const CMPIArray* array, CMPIStatus* rc) {
  auto* self = Heap::get().find<ArrayObj>(array);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? self->element_type : CMPIType{CMPI_null};
}

CMPIData get_element_at(const CMPIArray* array, CMPICount index, CMPIStatus* rc) {
  auto* self = Heap::get().find<ArrayObj>(array);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  if (index >= self->elements.size()) {
    set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return missing_data();
  }
  set_rc(rc, CMPI_RC_OK);
  // An element that was never set is a successful read: rc is CMPI_RC_OK and the null shows only
  // in the data's state.
  return self->elements[index];
}

CMPIStatus set_element_at(const CMPIArray* array, CMPICount index, const CMPIValue* value,
                          CMPIType type) {
  return guard_status([&] {
    auto* self = Heap::get().find<ArrayObj>(array);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (index >= self->elements.size()) return status_of(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    // The caller's type is folded the way new_array folded the array's own, so CMPI_chars matches
    // an array whose element type is CMPI_string.
    const CMPIType t = stored_type(type);
    if (t != CMPI_null && t != self->element_type) return status_of(CMPI_RC_ERR_TYPE_MISMATCH);
    // CMPI_null with any value sets the element to null.
    CMPIData data;
    // A null is stored under the array's element type, so the slot keeps its type. Otherwise the
    // caller's unfolded type is passed on, because it tells which member of the value is filled
    // in.
    CMPIrc rc = t == CMPI_null ? store_value(nullptr, self->element_type, &data)
                               : store_value(value, type, &data);
    if (rc != CMPI_RC_OK) return status_of(rc);
    // The old element is dropped only once the new one is stored, so a failed store leaves the
    // array as it was.
    drop_data(self->elements[index]);
    self->elements[index] = data;
    return status_of(CMPI_RC_OK);
  });
}

}  // namespace

const CMPIArrayFT kArrayFT = {
    CMPICurrentVersion,
    [](CMPIArray* a) { return release_entry<ArrayObj>(a); },
    [](const CMPIArray* a, CMPIStatus* rc) { return clone_entry<ArrayObj>(a, rc); },
    get_size,
    get_simple_type,
    get_element_at,
    set_element_at,
};

ArrayObj::ArrayObj(CMPICount size, CMPIType element_type)
    : Encapsulated(&kArrayFT),
      element_type(element_type),
      elements(size, CMPIData{element_type, CMPI_nullValue, {}}) {}

// Elements are copied one by one because the destructor drops each of them; a plain copy of the
// vector would make two arrays drop the same data.
ArrayObj::ArrayObj(const ArrayObj& other)
    : Encapsulated(&kArrayFT), element_type(other.element_type) {
  elements.reserve(other.elements.size());
  for (const CMPIData& element : other.elements)
    elements.push_back(copy_data(element, Owner::kContainer));
}

ArrayObj::~ArrayObj() {
  for (CMPIData& element : elements) drop_data(element);
}

std::unique_ptr<Object> ArrayObj::duplicate() const { return std::make_unique<ArrayObj>(*this); }

CMPIArray* new_array(CMPICount size, CMPIType element_type, CMPIStatus* rc) {
  // The array flag is masked off first, so CMPI_uint32 and CMPI_uint32A ask for the same array.
  const CMPIType t = stored_type(static_cast<CMPIType>(element_type & ~CMPI_ARRAY));
  CMPIData probe;
  // Only the element types an array can hold: a null probe value checks
  // the code without storing anything.
  if (t == CMPI_null || t == CMPI_ptr ||
      store_value(nullptr, t | CMPI_ARRAY, &probe) != CMPI_RC_OK) {
    set_rc(rc, CMPI_RC_ERR_INVALID_DATA_TYPE);
    return nullptr;
  }
  set_rc(rc, CMPI_RC_OK);
  return make_scoped<ArrayObj>(size, t)->cmpi();
}

}  // namespace om::detail
