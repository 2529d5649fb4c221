// The broker's encapsulated objects: their data and constructors.  Each
// object's function table lives in its own source file; the helpers here
// make new objects for a caller (owned by the current scope) and give the
// other parts of the broker typed access.
#ifndef OM_SRC_OBJECTS_H
#define OM_SRC_OBJECTS_H

#include <cmpift.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "datetime_text.h"
#include "heap.h"
#include "value.h"

namespace om::detail {

extern const CMPIStringFT kStringFT;
extern const CMPIArrayFT kArrayFT;
extern const CMPIInstanceFT kInstanceFT;
extern const CMPIObjectPathFT kObjectPathFT;
extern const CMPIArgsFT kArgsFT;
extern const CMPIDateTimeFT kDateTimeFT;
extern const CMPIEnumerationFT kEnumerationFT;
extern const CMPIContextFT kContextFT;
extern const CMPIErrorFT kErrorFT;
extern const CMPISelectExpFT kSelectExpFT;

class StringObj final : public Encapsulated<CMPIString, CMPIStringFT, Kind::kString> {
 public:
  explicit StringObj(std::optional<std::string> text)
      : Encapsulated(&kStringFT), text(std::move(text)) {}
  std::unique_ptr<Object> duplicate() const override;
  const char* c_str() const { return text ? text->c_str() : nullptr; }

  std::optional<std::string> text;  // nullopt: made from a null pointer
};

class ArrayObj final : public Encapsulated<CMPIArray, CMPIArrayFT, Kind::kArray> {
 public:
  // `element_type` is a stored type without the array flag.
  ArrayObj(CMPICount size, CMPIType element_type);
  ArrayObj(const ArrayObj& other);
  ~ArrayObj() override;
  std::unique_ptr<Object> duplicate() const override;

  CMPIType element_type;
  std::vector<CMPIData> elements;
};

class ObjectPathObj final
    : public Encapsulated<CMPIObjectPath, CMPIObjectPathFT, Kind::kObjectPath> {
 public:
  ObjectPathObj(std::string name_space, std::string class_name)
      : Encapsulated(&kObjectPathFT),
        name_space(std::move(name_space)),
        class_name(std::move(class_name)) {}
  ObjectPathObj(const ObjectPathObj& other);
  std::unique_ptr<Object> duplicate() const override;
  // The usual text form: //host/namespace:Class.key="value",key=1
  std::string text() const;

  std::string name_space, host, class_name;
  NamedValues keys;  // values carry CMPI_keyValue
};

class InstanceObj final : public Encapsulated<CMPIInstance, CMPIInstanceFT, Kind::kInstance> {
 public:
  explicit InstanceObj(const ObjectPathObj& path);
  InstanceObj(const InstanceObj& other);
  std::unique_ptr<Object> duplicate() const override;
  // A MOF-like text for the broker's toString.
  std::string text() const;

  std::unique_ptr<ObjectPathObj> path;  // unregistered: reached only through copies
  NamedValues properties;
  std::optional<std::vector<std::string>> filter;  // names kept by setPropertyFilter
};

class ArgsObj final : public Encapsulated<CMPIArgs, CMPIArgsFT, Kind::kArgs> {
 public:
  ArgsObj() : Encapsulated(&kArgsFT) {}
  ArgsObj(const ArgsObj& other) : Encapsulated(&kArgsFT), args(other.args) {}
  std::unique_ptr<Object> duplicate() const override;

  NamedValues args;
};

class DateTimeObj final : public Encapsulated<CMPIDateTime, CMPIDateTimeFT, Kind::kDateTime> {
 public:
  explicit DateTimeObj(const DateTime& value) : Encapsulated(&kDateTimeFT), value(value) {}
  std::unique_ptr<Object> duplicate() const override;

  DateTime value;
};

class EnumerationObj final
    : public Encapsulated<CMPIEnumeration, CMPIEnumerationFT, Kind::kEnumeration> {
 public:
  explicit EnumerationObj(CMPIType element_type)
      : Encapsulated(&kEnumerationFT), element_type(element_type) {}
  EnumerationObj(const EnumerationObj& other);
  ~EnumerationObj() override;
  std::unique_ptr<Object> duplicate() const override;
  // Appends a deep copy of the caller's value.
  CMPIrc append(const CMPIValue* value, CMPIType type);

  CMPIType element_type;  // for toArray of an empty enumeration
  std::vector<CMPIData> items;
  std::size_t cursor = 0;
};

class ContextObj final : public Encapsulated<CMPIContext, CMPIContextFT, Kind::kContext> {
 public:
  ContextObj() : Encapsulated(&kContextFT) {}
  ContextObj(const ContextObj& other) : Encapsulated(&kContextFT), entries(other.entries) {}
  std::unique_ptr<Object> duplicate() const override;

  NamedValues entries;
};

class ErrorObj final : public Encapsulated<CMPIError, CMPIErrorFT, Kind::kError> {
 public:
  ErrorObj() : Encapsulated(&kErrorFT) {}
  ErrorObj(const ErrorObj& other);
  ~ErrorObj() override;
  std::unique_ptr<Object> duplicate() const override;

  CMPIErrorType error_type = UnknownErrorType;
  CMPIErrorSeverity severity = ErrorSevUnknown;
  CMPIErrorProbableCause probable_cause = ErrorProbCauseUnknown;
  CMPIErrorSrcFormat source_format = CMPIErrSrcUnknown;
  CMPIrc status_code = CMPI_RC_OK;
  std::optional<std::string> other_error_type, owning_entity, message_id, message,
      probable_cause_description, error_source, other_source_format, status_description;
  ArrayObj* recommended_actions = nullptr;  // children
  ArrayObj* message_arguments = nullptr;
};

class SelectExpObj final : public Encapsulated<CMPISelectExp, CMPISelectExpFT, Kind::kSelectExp> {
 public:
  SelectExpObj(std::string query, std::string language)
      : Encapsulated(&kSelectExpFT), query(std::move(query)), language(std::move(language)) {}
  std::unique_ptr<Object> duplicate() const override;

  std::string query, language;
};

// The release and clone entries every function table shares.
template <class T>
CMPIStatus release_entry(const void* handle) {
  return status_of(Heap::get().release(handle, T::kKind));
}

template <class T>
auto* clone_entry(const void* handle, CMPIStatus* rc) {
  using Cmpi = std::remove_pointer_t<decltype(std::declval<T&>().cmpi())>;
  return guard(rc, static_cast<Cmpi*>(nullptr), [&]() -> Cmpi* {
    T* self = Heap::get().find<T>(handle);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    Object* copy = duplicate_as(*self, Owner::kCaller);
    set_rc(rc, CMPI_RC_OK);
    return static_cast<T*>(copy)->cmpi();
  });
}

// New objects for a caller, owned by the calling thread's current scope.
CMPIString* new_string(std::optional<std::string_view> text);
CMPIString* new_string(const char* text);
CMPIArray* new_array(CMPICount size, CMPIType element_type, CMPIStatus* rc);
CMPIObjectPath* new_object_path(std::string_view name_space, std::string_view class_name);
CMPIInstance* new_instance(const ObjectPathObj& path);
CMPIDateTime* new_date_time(const DateTime& value);
CMPIContext* new_context_object();

// The text of a string object or C string, "" when null.
std::string string_text(const CMPIString* string);

// The text of a scalar value as it appears in a path ("text" quoted, 12,
// true); "NULL" for a null value.
std::string value_text(const CMPIData& data);

// Booleans, char16, reals and integers: the types held by value.
bool is_scalar_number(CMPIType t);

// The text form of any live object, for the broker's toString.
std::string object_text(const Object& object);

}  // namespace om::detail

#endif  // OM_SRC_OBJECTS_H
