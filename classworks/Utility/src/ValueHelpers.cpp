// CMPI value and key helpers: whether a property was asked for, the key
// check of an object path, the typed readers that turn CMPI values of any
// reasonable type into C integers, booleans and strings, and the provider
// debug print.

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Utility.h"

namespace {

// A null status pointer makes this a no-op, so callers may pass an optional status straight
// through. Without a broker no message string can be created: rc is still set and msg becomes
// null.
void set_status(const CMPIBroker *broker, CMPIStatus *status, CMPIrc rc, const char *msg) {
  if (!status) return;
  status->rc = rc;
  status->msg = broker ? broker->eft->newString(broker, msg, nullptr) : nullptr;
}

// Parses an integer text the way every typed reader does: it must pass
// IsValidIntValue (signed targets need a sign), is converted with base 0, and
// must lie in [lo, hi].
template <class T>
int parse_text(const char *text, T *out, long long lo, unsigned long long hi, bool is_signed) {
  // The syntax check has to come first because strtoll and strtoull stop quietly at the first odd
  // character: "12ab" would convert to 12, but is refused here.
  if (!IsValidIntValue(text, is_signed ? 1 : 0)) return -1;
  // The conversions set errno on overflow but do not clear it on success, so an old ERANGE would
  // otherwise fail a good number.
  errno = 0;
  if (is_signed) {
    long long v = std::strtoll(text, nullptr, 0);
    // The range is tested on the wide value, before the narrowing cast. For an int8_t target
    // "+200" gives v = 200, which exceeds 127, so the result is -1 and *out keeps its old value.
    if (errno == ERANGE || v < lo || v > static_cast<long long>(hi)) return -1;
    *out = static_cast<T>(v);
  } else {
    unsigned long long v = std::strtoull(text, nullptr, 0);
    if (errno == ERANGE || v > hi) return -1;
    *out = static_cast<T>(v);
  }
  return 0;
}

// The common shape of the typed readers: the own type is copied, a string is
// parsed within the target's range, anything else fails.
template <class T>
int read_typed(const CMPIData &data, T *out, CMPIType own, long long lo, unsigned long long hi,
               bool is_signed) {
  if (!out) return -1;
  if (data.type == own) {
    // CMPIData.value is a union, whose members all start at its address, so copying sizeof(T)
    // bytes reads the member that belongs to the own type. This holds only while T and own
    // describe the same type, as in the pairs passed by the readers below.
    std::memcpy(out, &data.value, sizeof(T));
    return 0;
  }
  if (data.type != CMPI_string) return -1;
  const char *text = cw::string_chars(data.value.string);
  // A string object without characters counts as zero and success, not as an error.
  // ParseToUnsignedInt and ParseToSignedInt differ here and fail.
  if (!text) {
    *out = 0;
    return 0;
  }
  return parse_text(text, out, lo, hi, is_signed);
}

// These bounds apply to text only; a value of the reader's own type is copied unchecked. The
// 64-bit readers use them too, so the text "4294967296" fails in GetUINT64Value while
// ParseToUnsignedInt accepts it.
constexpr unsigned long long kU32 = 4294967295ULL;
constexpr long long kS32Min = -2147483648LL;
constexpr long long kS32Max = 2147483647LL;

}  // namespace

int ExistsInList(const char **list, const char *name) {
  // A null list means that no restriction was given, so every name counts as listed, even a null
  // one. An empty list, holding just its null terminator, matches nothing.
  if (!list) return 1;
  if (!name) return 0;
  for (const char **p = list; *p; ++p)
    if (strcasecmp(*p, name) == 0) return 1;
  return 0;
}

// Returns 0 when the path has at least key_count keys and each of them is named in key_list.
// String values are stored at the index of the matching key_list entry, whatever order the path
// holds them in. They are the path's own string pointers, not clones. On failure, slots filled by
// earlier keys stay filled, so key_values is usable only after a 0.
int CheckForValidObjectPath(const CMPIBroker *broker, const CMPIObjectPath *path,
                            const char *const *key_list, CMPIString **key_values, int key_count,
                            CMPIStatus *status) {
  if (!path || !path->ft) {
    set_status(broker, status, CMPI_RC_ERR_FAILED, "Key Property Missing");
    return -1;
  }
  int n = static_cast<int>(path->ft->getKeyCount(path, nullptr));
  // Only too few keys are caught here. A path with more keys goes on to the loop, where a name
  // outside key_list ends the check with "No Such Key Property".
  if (n < key_count) {
    set_status(broker, status, CMPI_RC_ERR_FAILED, "Key Property Missing");
    return -1;
  }
  for (int k = 0; k < n; ++k) {
    CMPIString *name = nullptr;
    CMPIData key = path->ft->getKeyAt(path, static_cast<CMPICount>(k), &name, nullptr);
    if (key.type != CMPI_string && (key.type & 0x90) == 0) {
      set_status(broker, status, CMPI_RC_ERR_TYPE_MISMATCH, "Invalid Data Type");
      return -1;
    }
    const char *key_name = cw::string_chars(name);
    int match = -1;
    // Key names are compared with case, unlike the names in ExistsInList. With a null name or a
    // null key_list the loop does not run, match stays -1 and the key is refused.
    for (int i = 0; key_name && key_list && i < key_count; ++i)
      if (key_list[i] && std::strcmp(key_name, key_list[i]) == 0) {
        match = i;
        break;
      }
    if (match < 0) {
      set_status(broker, status, CMPI_RC_ERR_NO_SUCH_PROPERTY, "No Such Key Property");
      return -1;
    }
    // The slot of such a key in key_values is not written, so the caller must preset the array to
    // tell it from a string key.
    if (key.type != CMPI_string) continue;  // integer keys are accepted, not handed out
    const char *value = cw::string_chars(key.value.string);
    if (!value) {
      set_status(broker, status, CMPI_RC_ERR_INVALID_PARAMETER, "Key Value Missing");
      return -1;
    }
    if (std::strpbrk(value, "\"'")) {
      set_status(broker, status, CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Key Value");
      return -1;
    }
    if (key_values) key_values[match] = key.value.string;
  }
  return 0;
}

// With is_signed equal to 1 a sign is required, otherwise a sign is refused: "5" passes as
// unsigned only, "+5" and "-0x1F" as signed only. Only the characters are judged; the range is
// left to parse_text.
int IsValidIntValue(const char *text, int is_signed) {
  if (!text) return 0;
  const char *p = text;
  if (is_signed == 1) {
    if (*p != '+' && *p != '-') return 0;
    ++p;
  }
  bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (hex) p += 2;
  for (; *p; ++p) {
    // strchr also finds the terminating null of its list, but the loop condition has already
    // excluded a null *p.
    bool ok = hex ? std::strchr("0123456789abcdefABCDEF", *p) != nullptr : (*p >= '0' && *p <= '9');
    if (!ok) return 0;
  }
  return 1;
}

int GetUINT8Value(CMPIData d, uint8_t *out) {
  return read_typed(d, out, CMPI_uint8, 0, 255, false);
}
int GetUINT16Value(CMPIData d, uint16_t *out) {
  return read_typed(d, out, CMPI_uint16, 0, 65535, false);
}
int GetUINT32Value(CMPIData d, uint32_t *out) {
  return read_typed(d, out, CMPI_uint32, 0, kU32, false);
}
int GetUINT64Value(CMPIData d, uint64_t *out) {
  return read_typed(d, out, CMPI_uint64, 0, kU32, false);
}
int GetSINT8Value(CMPIData d, int8_t *out) {
  return read_typed(d, out, CMPI_sint8, -128, 127, true);
}
int GetSINT16Value(CMPIData d, int16_t *out) {
  return read_typed(d, out, CMPI_sint16, -32768, 32767, true);
}
int GetSINT32Value(CMPIData d, int32_t *out) {
  return read_typed(d, out, CMPI_sint32, kS32Min, kS32Max, true);
}
int GetSINT64Value(CMPIData d, int64_t *out) {
  return read_typed(d, out, CMPI_sint64, kS32Min, kS32Max, true);
}

// Text must be "true" or "false" in any case; other words and digits such as "1" return -1 and
// leave *out alone. A string without characters reads as false.
int GetBoolValue(CMPIData data, unsigned char *out) {
  if (!out) return -1;
  if (data.type == CMPI_boolean) {
    *out = data.value.boolean;
    return 0;
  }
  if (data.type != CMPI_string) return -1;
  const char *text = cw::string_chars(data.value.string);
  if (!text) {
    *out = 0;
    return 0;
  }
  if (strcasecmp(text, "true") == 0) {
    *out = 1;
    return 0;
  }
  if (strcasecmp(text, "false") == 0) {
    *out = 0;
    return 0;
  }
  return -1;
}

// The string handed out is the one inside data, not a copy. A string object without characters
// gives a null *out with success, so a 0 result does not promise a non-null string.
int GetStringValue(CMPIData data, CMPIString **out) {
  if (!out) return -1;
  if (data.type != CMPI_string) {
    *out = nullptr;
    return -1;
  }
  *out = cw::string_chars(data.value.string) ? data.value.string : nullptr;
  return 0;
}

int GetUINT16AValue(CMPIData data, uint16_t **out, int *count) {
  if (!out || !count || !(data.type & CMPI_ARRAY)) return -1;
  const CMPIArray *array = data.value.array;
  // An absent array is a success that writes neither *out nor *count, so callers must set both
  // beforehand.
  if (!array || !array->hdl) return 0;
  CMPICount n = array->ft->getSize(array, nullptr);
  // calloc may return null for zero elements, which would look like a failed allocation, so one
  // element is requested for an empty array. On success the caller owns the buffer and releases it
  // with free.
  auto *buffer = static_cast<uint16_t *>(std::calloc(n ? n : 1, sizeof(uint16_t)));
  if (!buffer) return -1;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIData element = array->ft->getElementAt(array, i, nullptr);
    // GetUINT16Value would refuse the uint64 type, so such elements are taken here, and the cast
    // keeps their low 16 bits. Other elements may be uint16 or numeric text.
    int rc = element.type == CMPI_uint64
                 ? (buffer[i] = static_cast<uint16_t>(element.value.uint64), 0)
                 : GetUINT16Value(element, &buffer[i]);
    if (rc != 0) {
      std::free(buffer);
      *out = nullptr;
      return -1;
    }
  }
  *out = buffer;
  *count = static_cast<int>(n);
  return 0;
}

int GetStringAValue(CMPIData data, CMPIString ***out, int *count) {
  if (!out || !count || (data.type != CMPI_stringA && data.type != CMPI_ARRAY)) return -1;
  const CMPIArray *array = data.value.array;
  if (!array || !array->hdl) return 0;
  CMPICount n = array->ft->getSize(array, nullptr);
  auto *buffer = static_cast<CMPIString **>(std::calloc(n ? n : 1, sizeof(CMPIString *)));
  if (!buffer) return -1;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIData element = array->ft->getElementAt(array, i, nullptr);
    // One element of another type rejects the whole array. In the buffer only the pointer table is
    // new; the strings in it still belong to the array's elements.
    if (element.type != CMPI_string) {
      std::free(buffer);
      *out = nullptr;
      return -1;
    }
    buffer[i] = cw::string_chars(element.value.string) ? element.value.string : nullptr;
  }
  *out = buffer;
  *count = static_cast<int>(n);
  return 0;
}

// Any integer type, or a string parsed as the typed readers do but over the
// full 64-bit range.
int ParseToUnsignedInt(CMPIData data, uint64_t *out) {
  if (!out) return -1;
  switch (data.type) {
    case CMPI_uint8:
      *out = data.value.uint8;
      return 0;
    case CMPI_uint16:
      *out = data.value.uint16;
      return 0;
    case CMPI_uint32:
      *out = data.value.uint32;
      return 0;
    case CMPI_uint64:
      *out = data.value.uint64;
      return 0;
    case CMPI_string: {
      const char *text = cw::string_chars(data.value.string);
      if (!text) return -1;
      return parse_text(text, out, 0, std::numeric_limits<unsigned long long>::max(), false);
    }
    // Signed integer types end here as well: a CMPI_sint32 holding 5 is refused, not converted.
    default:
      return -1;
  }
}

int ParseToSignedInt(CMPIData data, int64_t *out) {
  if (!out) return -1;
  switch (data.type) {
    case CMPI_sint8:
      *out = data.value.sint8;
      return 0;
    case CMPI_sint16:
      *out = data.value.sint16;
      return 0;
    case CMPI_sint32:
      *out = data.value.sint32;
      return 0;
    case CMPI_sint64:
      *out = data.value.sint64;
      return 0;
    case CMPI_string: {
      const char *text = cw::string_chars(data.value.string);
      if (!text) return -1;
      // Text needs a sign here: "+5" is read as 5, while a plain "5" returns -1.
      return parse_text(text, out, std::numeric_limits<long long>::min(),
                        std::numeric_limits<long long>::max(), true);
    }
    default:
      return -1;
  }
}

int GetUserForAuthentication(const void *, const CMPIContext *context, const char **user) {
  if (!context || !context->ft || !user) return -1;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData entry = context->ft->getEntry(context, CMPIPrincipal, &rc);
  // The type is checked along with the status because the value is a union, and reading its string
  // member is valid only for a string entry. *user is written only on success and points into that
  // entry's string.
  if (rc.rc != CMPI_RC_OK || entry.type != CMPI_string) return -1;
  const char *text = cw::string_chars(entry.value.string);
  if (!text) return -1;
  *user = text;
  return 0;
}

void ProviderDebugPrint(int indent, const char *format, ...) {
  const char *env = std::getenv("DEBUG_PROVIDER");
  // Only the exact value "YES" turns printing on. The variable is read at each call, so a change
  // takes effect at once.
  if (!env || std::strcmp(env, "YES") != 0 || !format) return;
  for (int i = 0; i < indent; ++i) std::fputc('\t', stdout);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

// Both the object's handle and its function table are checked before the call, so callers can pass
// any string pointer, null included, and test just the result. The characters belong to the string
// object.
const char *cw::string_chars(const CMPIString *s) {
  return (s && s->hdl && s->ft) ? s->ft->getCharPtr(s, nullptr) : nullptr;
}
