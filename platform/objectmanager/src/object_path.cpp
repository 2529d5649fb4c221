// CMPIObjectPath: namespace, host, class name and keys in the order they
// were added.  Key values carry CMPI_keyValue; chars keys are kept as
// strings.  The qualifier getters answer CMPI_RC_ERR_NOT_SUPPORTED: the
// stand-in has no class repository.

#include <charconv>
#include <cstdio>

#include "objects.h"

namespace om::detail {

namespace {

// Turns a caller's handle into the object behind it by a typed heap lookup; a null result is what
// the entries below report as CMPI_RC_ERR_INVALID_HANDLE, so test it before touching a field.
ObjectPathObj* path_of(const CMPIObjectPath* op) { return Heap::get().find<ObjectPathObj>(op); }

template <class Setter>
CMPIStatus set_field(CMPIObjectPath* op, Setter setter) {
  return guard_status([&] {
    ObjectPathObj* self = path_of(op);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    setter(*self);
    return status_of(CMPI_RC_OK);
  });
}

// The getters passed in return std::string by value. That temporary lives only until the end of
// the return statement, so the view made from it must not be kept beyond the new_string call. An
// unset field gives an empty string object, not a null result.
template <class Getter>
CMPIString* get_field(const CMPIObjectPath* op, CMPIStatus* rc, Getter getter) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    ObjectPathObj* self = path_of(op);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    set_rc(rc, CMPI_RC_OK);
    return new_string(std::optional<std::string_view>(getter(*self)));
  });
}

// Compares whole type codes, so a type with the array flag set, such as CMPI_string with
// CMPI_ARRAY, matches none of the comparisons here.
bool is_key_type(CMPIType t) {
  return is_scalar_number(t) || t == CMPI_string || t == CMPI_chars || t == CMPI_ref ||
         t == CMPI_dateTime;
}

// Checks run in the order handle, name, type, and the first failure decides the status. The value
// pointer is not examined here; it goes to keys.set, whose result becomes the caller's status.
CMPIStatus add_key(CMPIObjectPath* op, const char* name, const CMPIValue* value, CMPIType type) {
  return guard_status([&] {
    ObjectPathObj* self = path_of(op);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (!name || !*name) return status_of(CMPI_RC_ERR_INVALID_PARAMETER);
    if (!is_key_type(type)) return status_of(CMPI_RC_ERR_INVALID_DATA_TYPE);
    return status_of(self->keys.set(name, value, type, CMPI_keyValue));
  });
}

CMPIData get_key(const CMPIObjectPath* op, const char* name, CMPIStatus* rc) {
  ObjectPathObj* self = path_of(op);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  // A null name takes the same path as an unknown one and ends in CMPI_RC_ERR_NO_SUCH_PROPERTY.
  const CMPIData* found = name ? self->keys.find(name) : nullptr;
  set_rc(rc, found ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  return found ? *found : missing_data();
}

CMPIData get_key_at(const CMPIObjectPath* op, CMPICount index, CMPIString** name, CMPIStatus* rc) {
  return guard(rc, missing_data(), [&] {
    // Cleared before any check, so a caller sees a null name on both failure paths below.
    if (name) *name = nullptr;
    ObjectPathObj* self = path_of(op);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return missing_data();
    }
    // Valid indexes run from 0 to size - 1: with two keys, index 2 is refused, and an empty path
    // refuses even 0.
    if (index >= self->keys.size()) {
      set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return missing_data();
    }
    if (name) *name = new_string(std::optional<std::string_view>(self->keys.name_at(index)));
    set_rc(rc, CMPI_RC_OK);
    return self->keys.data_at(index);
  });
}

// A count of 0 can mean a path without keys or a bad handle; only rc tells them apart.
CMPICount get_key_count(const CMPIObjectPath* op, CMPIStatus* rc) {
  ObjectPathObj* self = path_of(op);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? static_cast<CMPICount>(self->keys.size()) : 0;
}

// Both handles are resolved before anything is written, so a bad source leaves the target
// unchanged. The target keeps its class name and keys, and also its old host when the flag is
// false.
CMPIStatus copy_location(CMPIObjectPath* op, const CMPIObjectPath* src, bool host) {
  return guard_status([&] {
    ObjectPathObj* self = path_of(op);
    ObjectPathObj* from = path_of(src);
    if (!self || !from) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    self->name_space = from->name_space;
    if (host) self->host = from->host;
    return status_of(CMPI_RC_OK);
  });
}

CMPIData no_qualifier(const CMPIObjectPath* op, CMPIStatus* rc) {
  // The handle is still checked, so a bad one is reported as such rather than as an unsupported
  // call.
  set_rc(rc, path_of(op) ? CMPI_RC_ERR_NOT_SUPPORTED : CMPI_RC_ERR_INVALID_HANDLE);
  return missing_data();
}

CMPIString* to_string(const CMPIObjectPath* op, CMPIStatus* rc) {
  return get_field(op, rc, [](const ObjectPathObj& p) { return p.text(); });
}

// Escapes quotes and backslashes so that a quote inside the value cannot be read as its end: a"b
// comes out as "a\"b". Other characters pass through unchanged.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// std::to_chars ignores the locale and gives reals their shortest round-trip form, so 0.1 prints
// as 0.1. It writes no terminator, hence the string is built from the end pointer. 64 bytes is
// ample: the longest uint64 has 20 digits.
template <class T>
std::string number(T value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// The text of one value as it appears after "name=" in a path.
std::string value_text(const CMPIData& data) {
  // Must come before the union is read, since a null value need not hold a usable member.
  if (data.state & CMPI_nullValue) return "NULL";
  const CMPIValue& v = data.value;
  switch (data.type) {
    case CMPI_boolean:
      return v.boolean ? "true" : "false";
    case CMPI_char16:
      // Codes below 0x80 fit a single char and are quoted, so 0x41 gives "A"; higher ones would
      // not survive the cast and appear as a bare decimal, 0xE9 as 233.
      return v.char16 < 0x80 ? quoted(std::string(1, static_cast<char>(v.char16)))
                             : number(v.char16);
    case CMPI_real32:
      return number(v.real32);
    case CMPI_real64:
      return number(v.real64);
    case CMPI_uint8:
      return number(v.uint8);
    case CMPI_uint16:
      return number(v.uint16);
    case CMPI_uint32:
      return number(v.uint32);
    case CMPI_uint64:
      return number(v.uint64);
    case CMPI_sint8:
      return number(v.sint8);
    case CMPI_sint16:
      return number(v.sint16);
    case CMPI_sint32:
      return number(v.sint32);
    case CMPI_sint64:
      return number(v.sint64);
    case CMPI_string:
      return quoted(string_text(v.string));
    case CMPI_ref: {
      auto* ref = Heap::get().find<ObjectPathObj>(v.ref);
      // The nested path is quoted as a whole, which escapes its own quotes: A.k="x" becomes
      // "A.k=\"x\"". A reference whose path is not found gives an empty quoted string.
      return quoted(ref ? ref->text() : std::string());
    }
    case CMPI_dateTime: {
      auto* dt = Heap::get().find<DateTimeObj>(v.dateTime);
      return quoted(dt ? format_datetime(dt->value).value_or("") : std::string());
    }
    // Arrays and instances end here too; data_text handles both before it falls back on this
    // function.
    default:
      return "?";
  }
}

// Initialized by position, so the order must match the members of CMPIObjectPathFT. The namespace,
// host and class name setters share one signature, so swapping them would still compile but write
// the wrong field.
const CMPIObjectPathFT kObjectPathFT = {
    CMPICurrentVersion,
    [](CMPIObjectPath* op) { return release_entry<ObjectPathObj>(op); },
    [](const CMPIObjectPath* op, CMPIStatus* rc) { return clone_entry<ObjectPathObj>(op, rc); },
    [](CMPIObjectPath* op, const char* ns) {
      // Null is mapped to "" because assigning a null pointer to a std::string is undefined;
      // passing null therefore clears the field.
      return set_field(op, [&](ObjectPathObj& p) { p.name_space = ns ? ns : ""; });
    },
    [](const CMPIObjectPath* op, CMPIStatus* rc) {
      return get_field(op, rc, [](const ObjectPathObj& p) { return p.name_space; });
    },
    [](CMPIObjectPath* op, const char* host) {
      return set_field(op, [&](ObjectPathObj& p) { p.host = host ? host : ""; });
    },
    [](const CMPIObjectPath* op, CMPIStatus* rc) {
      return get_field(op, rc, [](const ObjectPathObj& p) { return p.host; });
    },
    [](CMPIObjectPath* op, const char* cls) {
      return set_field(op, [&](ObjectPathObj& p) { p.class_name = cls ? cls : ""; });
    },
    [](const CMPIObjectPath* op, CMPIStatus* rc) {
      return get_field(op, rc, [](const ObjectPathObj& p) { return p.class_name; });
    },
    add_key,
    get_key,
    get_key_at,
    get_key_count,
    [](CMPIObjectPath* op, const CMPIObjectPath* src) { return copy_location(op, src, false); },
    [](CMPIObjectPath* op, const CMPIObjectPath* src) { return copy_location(op, src, true); },
    [](const CMPIObjectPath* op, const char*, CMPIStatus* rc) { return no_qualifier(op, rc); },
    [](const CMPIObjectPath* op, const char*, const char*, CMPIStatus* rc) {
      return no_qualifier(op, rc);
    },
    [](const CMPIObjectPath* op, const char*, const char*, CMPIStatus* rc) {
      return no_qualifier(op, rc);
    },
    [](const CMPIObjectPath* op, const char*, const char*, const char*, CMPIStatus* rc) {
      return no_qualifier(op, rc);
    },
    to_string,
};

// The base is built anew from the table instead of being copied, so a member added to the class
// must also be listed here or clones will lose it.
ObjectPathObj::ObjectPathObj(const ObjectPathObj& other)
    : Encapsulated(&kObjectPathFT),
      name_space(other.name_space),
      host(other.host),
      class_name(other.class_name),
      keys(other.keys) {}

std::unique_ptr<Object> ObjectPathObj::duplicate() const {
  return std::make_unique<ObjectPathObj>(*this);
}

// Empty parts drop out together with their separators. Host h, namespace n, class C and keys
// a="x", b=1 give //h/n:C.a="x",b=1; without host and namespace the text starts at C. Reference
// keys lead back here through value_text.
std::string ObjectPathObj::text() const {
  std::string out;
  if (!host.empty()) out += "//" + host + "/";
  if (!name_space.empty()) out += name_space + ":";
  out += class_name;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out += i == 0 ? '.' : ',';
    out += keys.name_at(i) + "=" + value_text(keys.data_at(i));
  }
  return out;
}

// The views are copied into strings the object owns, so the caller's buffers may go away
// afterwards. The new path starts with no host and no keys.
CMPIObjectPath* new_object_path(std::string_view name_space, std::string_view class_name) {
  return make_scoped<ObjectPathObj>(std::string(name_space), std::string(class_name))->cmpi();
}

}  // namespace om::detail
