// Values inside broker objects.  A stored CMPIData owns its encapsulated
// part as a registered child object, so callers can read it through the
// usual function tables while the container decides when it dies.

#include "value.h"

#include <algorithm>
#include <cctype>

#include "bmc/text.h"
#include "objects.h"

namespace om::detail {

namespace {

// Copies exactly the bytes of a scalar of type t.
CMPIValue copy_scalar(const CMPIValue& in, CMPIType t) {
  CMPIValue out{};
  switch (t) {
    case CMPI_boolean:
      out.boolean = in.boolean;
      break;
    case CMPI_char16:
      out.char16 = in.char16;
      break;
    case CMPI_real32:
      out.real32 = in.real32;
      break;
    case CMPI_real64:
      out.real64 = in.real64;
      break;
    case CMPI_uint8:
      out.uint8 = in.uint8;
      break;
    case CMPI_uint16:
      out.uint16 = in.uint16;
      break;
    case CMPI_uint32:
      out.uint32 = in.uint32;
      break;
    case CMPI_uint64:
      out.uint64 = in.uint64;
      break;
    case CMPI_sint8:
      out.sint8 = in.sint8;
      break;
    case CMPI_sint16:
      out.sint16 = in.sint16;
      break;
    case CMPI_sint32:
      out.sint32 = in.sint32;
      break;
    case CMPI_sint64:
      out.sint64 = in.sint64;
      break;
    // store_value comes here only for types that is_scalar_number accepts. A type added there
    // needs a case here too, or its value is dropped.
    default:
      break;
  }
  return out;
}

// The encapsulated object a stored value of type t points to.
const void* object_pointer(const CMPIValue& v, CMPIType t) {
  // The array flag is tested first, as a type such as CMPI_stringA matches none of the cases
  // below.
  if (t & CMPI_ARRAY) return v.array;
  switch (t) {
    case CMPI_string:
      return v.string;
    case CMPI_instance:
      return v.inst;
    case CMPI_ref:
      return v.ref;
    case CMPI_args:
      return v.args;
    case CMPI_dateTime:
      return v.dateTime;
    default:
      // Null tells copy_data and drop_data that there is no object to duplicate or free. That
      // covers scalars and also CMPI_ptr, whose target does not belong to the container.
      return nullptr;
  }
}

void set_object_pointer(CMPIValue& v, CMPIType t, Object* object) {
  // A null object stores a null pointer; copy_data uses this when the source is no longer in the
  // heap.
  void* cmpi = object ? const_cast<void*>(object->address()) : nullptr;
  if (t & CMPI_ARRAY) {
    v.array = static_cast<CMPIArray*>(cmpi);
    return;
  }
  switch (t) {
    case CMPI_string:
      v.string = static_cast<CMPIString*>(cmpi);
      break;
    case CMPI_instance:
      v.inst = static_cast<CMPIInstance*>(cmpi);
      break;
    case CMPI_ref:
      v.ref = static_cast<CMPIObjectPath*>(cmpi);
      break;
    case CMPI_args:
      v.args = static_cast<CMPIArgs*>(cmpi);
      break;
    case CMPI_dateTime:
      v.dateTime = static_cast<CMPIDateTime*>(cmpi);
      break;
    default:
      break;
  }
}

Kind kind_of_type(CMPIType t) {
  if (t & CMPI_ARRAY) return Kind::kArray;
  switch (t) {
    case CMPI_string:
      return Kind::kString;
    case CMPI_instance:
      return Kind::kInstance;
    case CMPI_ref:
      return Kind::kObjectPath;
    case CMPI_args:
      return Kind::kArgs;
    default:
      // Callers have checked is_object_type, so only CMPI_dateTime is left. A new object type
      // needs its own case, or it would be taken for a date-time.
      return Kind::kDateTime;
  }
}

bool is_object_type(CMPIType t) {
  return t == CMPI_string || t == CMPI_instance || t == CMPI_ref || t == CMPI_args ||
         t == CMPI_dateTime;
}

// Element types an array may hold (already normalised).
bool is_element_type(CMPIType t) {
  // Arguments are an object type but not an element type, so an array of CMPI_args is refused, as
  // is one of CMPI_ptr.
  return is_scalar_number(t) || t == CMPI_string || t == CMPI_instance || t == CMPI_ref ||
         t == CMPI_dateTime;
}

}  // namespace

// Array types answer false, since the flag makes them differ from every case.
bool is_scalar_number(CMPIType t) {
  switch (t) {
    case CMPI_boolean:
    case CMPI_char16:
    case CMPI_real32:
    case CMPI_real64:
    case CMPI_uint8:
    case CMPI_uint16:
    case CMPI_uint32:
    case CMPI_uint64:
    case CMPI_sint8:
    case CMPI_sint16:
    case CMPI_sint32:
    case CMPI_sint64:
      return true;
    default:
      return false;
  }
}

CMPIType stored_type(CMPIType type) {
  if (type == CMPI_chars) return CMPI_string;
  if (type == CMPI_charsA) return CMPI_stringA;
  return type;
}

// Both flags are set: a reader that tests only for null is served, and notFound still tells a
// missing name from a stored null.
CMPIData missing_data() { return CMPIData{CMPI_null, CMPI_nullValue | CMPI_notFound, {}}; }

// Builds the result in a local and writes out only at the end, so on an error out is left as it
// was.
CMPIrc store_value(const CMPIValue* value, CMPIType type, CMPIData* out) {
  const CMPIType t = stored_type(type);
  CMPIData data{t, CMPI_goodValue, {}};
  if (t == CMPI_null) {
    data.state = CMPI_nullValue;
  } else if (t & CMPI_ARRAY) {
    // The flag is taken off to test the element type: CMPI_uint8A is checked as CMPI_uint8.
    if (!is_element_type(static_cast<CMPIType>(t & ~CMPI_ARRAY)))
      return CMPI_RC_ERR_INVALID_DATA_TYPE;
    if (!value || !value->array) {
      data.state = CMPI_nullValue;
    } else {
      // Looked up in the heap before it is used, so a handle that is not a live array is answered
      // with an error and not followed.
      auto* array = Heap::get().find<ArrayObj>(value->array);
      if (!array) return CMPI_RC_ERR_INVALID_HANDLE;
      // The array's own element type must agree with the type code: an array of CMPI_uint8 passed
      // as CMPI_uint16A is a mismatch.
      if ((array->element_type | CMPI_ARRAY) != t) return CMPI_RC_ERR_TYPE_MISMATCH;
      set_object_pointer(data.value, t, duplicate_as(*array, Owner::kContainer));
    }
  } else if (is_scalar_number(t)) {
    if (value)
      data.value = copy_scalar(*value, t);
    else
      data.state = CMPI_nullValue;
  } else if (type == CMPI_chars) {
    // For chars the value pointer is the text itself (CMSetProperty(inst,
    // "Name", "text", CMPI_chars)), as every CMPI implementation reads it.
    const char* text = reinterpret_cast<const char*>(value);
    // This branch has to stand before the one for object types. t is already CMPI_string here, and
    // that branch would read the text's bytes as a CMPIValue.
    if (!text)
      data.state = CMPI_nullValue;
    else
      data.value.string = make_child<StringObj>(std::string(text))->cmpi();
  } else if (is_object_type(t)) {
    const void* pointer = value ? object_pointer(*value, t) : nullptr;
    if (!pointer) {
      data.state = CMPI_nullValue;
    } else {
      Object* source = Heap::get().find(pointer);
      // The kind is compared as well, so a live instance passed as CMPI_ref is refused.
      if (!source || source->kind() != kind_of_type(t)) return CMPI_RC_ERR_INVALID_HANDLE;
      set_object_pointer(data.value, t, duplicate_as(*source, Owner::kContainer));
    }
  } else if (t == CMPI_ptr) {
    // An opaque pointer: stored as it is, never followed.
    if (value)
      data.value.dataPtr = value->dataPtr;
    else
      data.state = CMPI_nullValue;
  } else {
    return CMPI_RC_ERR_INVALID_DATA_TYPE;
  }
  *out = data;
  return CMPI_RC_OK;
}

CMPIData copy_data(const CMPIData& data, Owner owner) {
  CMPIData copy = data;
  // A null value has nothing to duplicate; the plain copy keeps its type and state.
  if (data.state & CMPI_nullValue) return copy;
  const void* pointer = object_pointer(data.value, data.type);
  // Scalars end here, as the struct copy has already carried them over.
  if (!pointer) return copy;
  Object* source = Heap::get().find(pointer);
  set_object_pointer(copy.value, data.type, source ? duplicate_as(*source, owner) : nullptr);
  // If the source is gone, the pointer is null and the state says so, which keeps readers from
  // following it.
  if (!source) copy.state |= CMPI_nullValue;
  return copy;
}

void drop_data(CMPIData& data) {
  if (!(data.state & CMPI_nullValue)) {
    if (const void* pointer = object_pointer(data.value, data.type))
      Heap::get().destroy(Heap::get().find(pointer));
  }
  // The type stays, so the value is now a null of that type, and dropping it again frees nothing.
  data.value = CMPIValue{};
  data.state = CMPI_nullValue;
}

// Each value is duplicated, so the two lists share no objects and each destructor frees its own.
NamedValues::NamedValues(const NamedValues& other) {
  items_.reserve(other.items_.size());
  for (const auto& [name, data] : other.items_)
    items_.emplace_back(name, copy_data(data, Owner::kContainer));
}

NamedValues::~NamedValues() {
  for (auto& item : items_) drop_data(item.second);
}

// The pointer leads into the vector, so it holds only until the list is next changed.
const CMPIData* NamedValues::find(std::string_view name) const {
  for (const auto& item : items_)
    if (bmc::equal_ignoring_case(item.first, name)) return &item.second;
  return nullptr;
}

CMPIrc NamedValues::set(std::string_view name, const CMPIValue* value, CMPIType type,
                        CMPIValueState extra_state) {
  CMPIData data;
  // The new copy is made before put drops the old value. A failure thus leaves the old value in
  // place, and value may even point to the object now stored under this name.
  CMPIrc rc = store_value(value, type, &data);
  if (rc != CMPI_RC_OK) return rc;
  data.state |= extra_state;
  put(name, data);
  return CMPI_RC_OK;
}

void NamedValues::put_text(std::string_view name, std::string_view text) {
  CMPIData data{CMPI_string, CMPI_goodValue, {}};
  data.value.string = make_child<StringObj>(std::string(text))->cmpi();
  put(name, data);
}

// Takes over the objects in data whatever happens. On a replacement, the position and the first
// spelling of the name stay: putting "name" over "Name" keeps "Name".
void NamedValues::put(std::string_view name, CMPIData data) {
  for (auto& item : items_) {
    if (bmc::equal_ignoring_case(item.first, name)) {
      drop_data(item.second);
      item.second = data;
      return;
    }
  }
  try {
    items_.emplace_back(std::string(name), data);
  } catch (...) {
    // The list did not take the data, so its objects would be left without an owner if they were
    // not freed here.
    drop_data(data);
    throw;
  }
}

// Names are compared without case; an empty keep removes everything.
void NamedValues::erase_if_not(const std::vector<std::string>& keep) {
  auto kept = [&](const std::string& name) {
    return std::any_of(keep.begin(), keep.end(),
                       [&](const std::string& k) { return bmc::equal_ignoring_case(k, name); });
  };
  for (auto it = items_.begin(); it != items_.end();) {
    if (kept(it->first)) {
      ++it;
    } else {
      // Erasing the pair does not free the object its data points to, so that is done first.
      drop_data(it->second);
      it = items_.erase(it);
    }
  }
}

}  // namespace om::detail
