// Text forms of broker objects for the broker's toString: paths in their
// usual form, instances in a MOF-like form, strings and date-times as their
// text, other objects as their type name.

#include "objects.h"

namespace om::detail {

namespace {

std::string data_text(const CMPIData& data) {
  if (data.state & CMPI_nullValue) return "NULL";
  if (data.type & CMPI_ARRAY) {
    auto* array = Heap::get().find<ArrayObj>(data.value.array);
    if (!array) return "NULL";
    std::string out = "{";
    for (std::size_t i = 0; i < array->elements.size(); ++i)
      out += (i ? ", " : "") + data_text(array->elements[i]);
    return out + "}";
  }
  if (data.type == CMPI_instance) {
    auto* instance = Heap::get().find<InstanceObj>(data.value.inst);
    return instance ? instance->text() : "NULL";
  }
  return value_text(data);
}

}  // namespace

std::string InstanceObj::text() const {
  std::string out = "instance of " + path->class_name + " {\n";
  for (std::size_t i = 0; i < properties.size(); ++i)
    out += "  " + properties.name_at(i) + " = " + data_text(properties.data_at(i)) + ";\n";
  return out + "};";
}

std::string object_text(const Object& object) {
  switch (object.kind()) {
    case Kind::kString:
      return static_cast<const StringObj&>(object).text.value_or("");
    case Kind::kObjectPath:
      return static_cast<const ObjectPathObj&>(object).text();
    case Kind::kInstance:
      return static_cast<const InstanceObj&>(object).text();
    case Kind::kDateTime:
      return format_datetime(static_cast<const DateTimeObj&>(object).value).value_or("");
    case Kind::kSelectExp:
      return static_cast<const SelectExpObj&>(object).query;
    default:
      return kind_name(object.kind());
  }
}

}  // namespace om::detail
