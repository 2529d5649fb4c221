// The comparison of a modified instance with the current one that every
// ModifyInstance handler uses: which settable properties changed, and which
// unsettable ones a client tried to change.

#include <cmath>
#include <cstring>
#include <string>

#include "Utility.h"
#include "debuglog.h"

// Works out which properties a modify request may write and which it must refuse.
// getModifiableProperties clears both results and then takes one of two paths. With a property
// list, the listed names alone decide, the current instance is not consulted, and the first bad
// name ends the call with -1. Without one, each property of the new instance is compared with the
// current one, differences go to the output list or the refused text, and the result is 0 even
// when names were refused, so callers must look at the refused text too.
#define MOD_LOG(fmt, ...) \
  IDBG_LINUXAPP_Runtime_DbgOut(135, "[%s:%d]" fmt, "Utility/Utility", __LINE__, ##__VA_ARGS__)

namespace {

// Either code means the instance has no such property. Other error codes do not count as absence,
// and the returned value is then used as it came.
bool absent(const CMPIStatus &rc) {
  return rc.rc == CMPI_RC_ERR_NO_SUCH_PROPERTY || rc.rc == CMPI_RC_ERR_NOT_FOUND;
}

// Index of name among the first count modifiable names, or -1.
int find_modifiable(const DefaultList *modifiable, const char *name) {
  // The count comes from the caller, so it is held to the array size; a negative count finds
  // nothing.
  int count = modifiable->count < DEFAULT_LIST_MAX ? modifiable->count : DEFAULT_LIST_MAX;
  for (int i = 0; i < count; ++i)
    if (std::strncmp(modifiable->entries[i].name, name, DEFAULT_LIST_NAME) == 0) return i;
  return -1;
}

// Takes the next free slot and advances count, which must start at 0. The value is copied as a
// struct, so a string, array or object pointer in it is shared with its source, not duplicated.
bool append(DefaultList *out, const char *name, const CMPIData &value) {
  if (out->count < 0 || out->count >= DEFAULT_LIST_MAX) return false;
  DefaultEntry &e = out->entries[out->count++];
  std::strncpy(e.name, name, DEFAULT_LIST_NAME - 1);
  e.name[DEFAULT_LIST_NAME - 1] = '\0';
  e.value = value;
  return true;
}

// Appends to a text that must already be NUL-ended, with a separator only when something is there:
// "A" and then "B" gives "A, B".
void add_refused(char *refused, const char *name) {
  size_t used = std::strlen(refused);
  std::string piece = used ? std::string(", ") + name : std::string(name);
  // strncat writes its NUL beyond the given count, so one byte is held back. A name that does not
  // fit is cut, not dropped.
  size_t room = REFUSED_PROPERTIES_SIZE - 1 - used;
  std::strncat(refused, piece.c_str(), room);
}

// True when a value counts as "no value" for a property the current instance
// lacks: no object or no text, a zero number, false.
bool is_empty(const CMPIData &d) {
  if (d.state & CMPI_nullValue) return true;
  if (d.type & CMPI_ARRAY) return d.value.array == nullptr;
  // Strings and chars have to be tested before CMPI_ENC, because their type codes carry that bit
  // too and would be judged as plain object pointers.
  if (d.type == CMPI_string) return cw::string_chars(d.value.string) == nullptr;
  if (d.type == CMPI_chars) return d.value.chars == nullptr;
  if (d.type & CMPI_ENC) return d.value.inst == nullptr;
  if (d.type == CMPI_boolean) return d.value.boolean == 0;
  if (d.type == CMPI_real32) return d.value.real32 == 0.0f;
  if (d.type == CMPI_real64) return d.value.real64 == 0.0;
  switch (d.type) {
    case CMPI_uint8:
    case CMPI_sint8:
      return d.value.uint8 == 0;
    case CMPI_uint16:
    case CMPI_sint16:
    case CMPI_char16:
      return d.value.uint16 == 0;
    case CMPI_uint32:
    case CMPI_sint32:
      return d.value.uint32 == 0;
    case CMPI_uint64:
    case CMPI_sint64:
      return d.value.uint64 == 0;
    default:
      break;
  }
  // Types not handled above count as holding a value, so such a property is treated as a change
  // rather than skipped.
  return false;
}

// Converts a string value to the integer or boolean type of other, into a
// CMPIData of that type; false when the text does not convert.
bool convert_string(const CMPIData &str, CMPIType to, CMPIData *out) {
  out->type = to;
  out->state = CMPI_goodValue;
  // The converters fill just the member of their own width, so the whole union is zeroed first.
  out->value.uint64 = 0;
  switch (to) {
    case CMPI_boolean:
      return GetBoolValue(str, &out->value.boolean) == 0;
    case CMPI_uint8:
      return GetUINT8Value(str, &out->value.uint8) == 0;
    case CMPI_uint16:
      return GetUINT16Value(str, &out->value.uint16) == 0;
    case CMPI_uint32:
      return GetUINT32Value(str, &out->value.uint32) == 0;
    case CMPI_uint64:
      return GetUINT64Value(str, reinterpret_cast<uint64_t *>(&out->value.uint64)) == 0;
    case CMPI_sint8:
      return GetSINT8Value(str, reinterpret_cast<int8_t *>(&out->value.sint8)) == 0;
    case CMPI_sint16:
      return GetSINT16Value(str, &out->value.sint16) == 0;
    case CMPI_sint32:
      return GetSINT32Value(str, &out->value.sint32) == 0;
    case CMPI_sint64:
      return GetSINT64Value(str, reinterpret_cast<int64_t *>(&out->value.sint64)) == 0;
    default:
      return false;
  }
}

bool same_scalar(const CMPIData &a, const CMPIData &b);

// Expects both values to have the same type and neither to be null. Signed and unsigned integers
// share storage in the union, so comparing the unsigned member of the right width serves both.
bool same_type_scalar(const CMPIData &a, const CMPIData &b) {
  switch (a.type) {
    case CMPI_boolean:
    case CMPI_uint8:
    case CMPI_sint8:
      return a.value.uint8 == b.value.uint8;
    case CMPI_char16:
    case CMPI_uint16:
    case CMPI_sint16:
      return a.value.uint16 == b.value.uint16;
    case CMPI_uint32:
    case CMPI_sint32:
      return a.value.uint32 == b.value.uint32;
    case CMPI_uint64:
    case CMPI_sint64:
      return a.value.uint64 == b.value.uint64;
    case CMPI_real32:
      return a.value.real32 == b.value.real32;
    case CMPI_real64:
      return a.value.real64 == b.value.real64;
    case CMPI_string: {
      const char *x = cw::string_chars(a.value.string), *y = cw::string_chars(b.value.string);
      return (!x && !y) || (x && y && std::strcmp(x, y) == 0);
    }
    case CMPI_chars:
      return (!a.value.chars && !b.value.chars) ||
             (a.value.chars && b.value.chars && std::strcmp(a.value.chars, b.value.chars) == 0);
    case CMPI_dateTime: {
      const CMPIDateTime *x = a.value.dateTime, *y = b.value.dateTime;
      if (!x || !y) return x == y;
      // A point in time and an interval can have the same binary count, so the kind is compared as
      // well.
      return x->ft->getBinaryFormat(x, nullptr) == y->ft->getBinaryFormat(y, nullptr) &&
             x->ft->isInterval(x, nullptr) == y->ft->isInterval(y, nullptr);
    }
    case CMPI_ref: {
      const CMPIObjectPath *x = a.value.ref, *y = b.value.ref;
      if (!x || !y) return x == y;
      // Object paths are compared by their text, so two paths spelled differently count as
      // different.
      const char *sx = cw::string_chars(x->ft->toString(x, nullptr));
      const char *sy = cw::string_chars(y->ft->toString(y, nullptr));
      return sx && sy && std::strcmp(sx, sy) == 0;
    }
    default:
      // Other types are compared by pointer: two separate objects with equal content count as
      // different.
      return a.value.inst == b.value.inst;
  }
}

// Equality of two elements or properties whose types may differ. The text "22" equals a uint16 of
// 22, because the text is converted to the number's type first; text that does not convert is
// unequal, and so are two different integer types, even with the same number.
bool same_scalar(const CMPIData &a, const CMPIData &b) {
  bool a_null = a.state & CMPI_nullValue, b_null = b.state & CMPI_nullValue;
  if (a_null || b_null) return a_null && b_null;
  // The key flag says what role a property has, not what its value is, so it is left out of the
  // comparison.
  if ((a.state & ~CMPI_keyValue) != (b.state & ~CMPI_keyValue)) return false;
  if (a.type == b.type) return same_type_scalar(a, b);
  bool a_num = (a.type & CMPI_INTEGER) || a.type == CMPI_boolean;
  bool b_num = (b.type & CMPI_INTEGER) || b.type == CMPI_boolean;
  CMPIData converted;
  if (a.type == CMPI_string && b_num)
    return convert_string(a, b.type, &converted) && same_type_scalar(converted, b);
  if (b.type == CMPI_string && a_num)
    return convert_string(b, a.type, &converted) && same_type_scalar(a, converted);
  return false;
}

// Order matters: {1, 2} and {2, 1} differ. A null array pointer on either side, or on both, counts
// as a difference.
bool same_array(const CMPIData &a, const CMPIData &b) {
  const CMPIArray *x = a.value.array, *y = b.value.array;
  if (!x || !y) return false;
  CMPICount n = x->ft->getSize(x, nullptr);
  if (n != y->ft->getSize(y, nullptr)) return false;
  for (CMPICount i = 0; i < n; ++i)
    if (!same_scalar(x->ft->getElementAt(x, i, nullptr), y->ft->getElementAt(y, i, nullptr)))
      return false;
  return true;
}

// Whether a property present in both instances changed.
bool changed(const CMPIData &now, const CMPIData &before) {
  bool n_null = now.state & CMPI_nullValue, b_null = before.state & CMPI_nullValue;
  if (n_null && b_null) return false;
  if (n_null != b_null) return true;
  // From here neither side is null. A state other than good leaves nothing dependable to compare,
  // so the property is reported as changed.
  if ((now.state & ~(CMPI_keyValue)) != CMPI_goodValue ||
      (before.state & ~(CMPI_keyValue)) != CMPI_goodValue)
    return true;
  bool n_arr = now.type & CMPI_ARRAY, b_arr = before.type & CMPI_ARRAY;
  if (n_arr || b_arr) return !(n_arr && b_arr && same_array(now, before));
  return !same_scalar(now, before);
}

// The list ends at a null pointer. Listed properties go to the output whether or not their values
// differ from the current ones.
int with_property_list(const CMPIInstance *new_inst, const char **list,
                       const DefaultList *modifiable, DefaultList *out, char *refused) {
  for (const char **name = list; *name; ++name) {
    int index = find_modifiable(modifiable, *name);
    if (index < 0) {
      // Overwrites the refused text with this one name, since the call stops here. Entries
      // appended for earlier names stay in the output list, so it must not be used after -1.
      std::strncpy(refused, *name, REFUSED_PROPERTIES_SIZE - 1);
      refused[REFUSED_PROPERTIES_SIZE - 1] = '\0';
      return -1;
    }
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData value = new_inst->ft->getProperty(new_inst, *name, &rc);
    // A property that is listed but missing from the new instance is set to the default kept in
    // the modifiable list.
    if (absent(rc)) value = modifiable->entries[index].value;
    if (!append(out, *name, value)) {  // more than the list can hold
      std::strncpy(refused, *name, REFUSED_PROPERTIES_SIZE - 1);
      refused[REFUSED_PROPERTIES_SIZE - 1] = '\0';
      return -1;
    }
  }
  return 0;
}

int without_property_list(const CMPIInstance *new_inst, const CMPIInstance *current,
                          const DefaultList *modifiable, DefaultList *out, char *refused) {
  MOD_LOG("handleNoPropList - Entering");
  CMPICount n = new_inst->ft->getPropertyCount(new_inst, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString *name_str = nullptr;
    CMPIData now = new_inst->ft->getPropertyAt(new_inst, i, &name_str, nullptr);
    const char *name = cw::string_chars(name_str);
    if (!name) continue;
    MOD_LOG("handleNoPropList - mi index & prop: %d, %s", static_cast<int>(i), name);
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    // Without a current instance the placeholder is never compared; the test below sends every
    // property down the "not in current instance" path.
    CMPIData before = current ? current->ft->getProperty(current, name, &rc)
                              : CMPIData{CMPI_null, CMPI_nullValue, {}};
    const char *why = nullptr;
    if (!current || absent(rc)) {
      // A client may send back empty properties that the current instance lacks; these ask for no
      // change and must not be refused.
      if (is_empty(now)) continue;
      why = "prop not in current instance";
    } else if (changed(now, before)) {
      why = "prop diff from current instance";
    } else {
      continue;
    }
    // The order matters: append runs only for a modifiable name. A full output list also ends in
    // the refused text, so no change is lost silently.
    if (find_modifiable(modifiable, name) >= 0 && append(out, name, now)) {
      MOD_LOG("handleNoPropList - %s. %s added to modifiable", why, name);
    } else {
      MOD_LOG("handleNoPropList - %s prop not in defaults, failing!", name);
      add_refused(refused, name);
    }
  }
  MOD_LOG("handleNoPropList - Leaving!!");
  return 0;
}

}  // namespace

// Writes the name into the given slot and leaves count and the value alone. find_modifiable
// searches just the first count entries, so the caller has to set count to cover this index.
void AddTo_DefaultList(DefaultList *list, const char *name, int index) {
  if (!list || !name || index < 0 || index >= DEFAULT_LIST_MAX) return;
  std::strncpy(list->entries[index].name, name, DEFAULT_LIST_NAME);
  list->entries[index].name[DEFAULT_LIST_NAME - 1] = '\0';
}

int getModifiableProperties(const CMPIInstance *new_inst, const CMPIInstance *current,
                            const char **property_list, const DefaultList *modifiable,
                            DefaultList *out, char *refused) {
  MOD_LOG("getModifiableProperties - Entering");
  if (!out || !refused || !modifiable || !new_inst || !new_inst->ft) return -1;
  // Both helpers rely on this: a zero count makes append start at slot 0, and the empty text lets
  // add_refused use strlen.
  std::memset(out, 0, sizeof *out);
  refused[0] = '\0';
  // A list that is present but empty still takes this path, and yields no properties and 0.
  if (property_list) return with_property_list(new_inst, property_list, modifiable, out, refused);
  return without_property_list(new_inst, current, modifiable, out, refused);
}
