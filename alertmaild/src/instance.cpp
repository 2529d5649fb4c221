// Reading and building libwbemclient instances: property look-ups by name
// (CIM names compare without regard to case), value texts copied within
// the caller's length, and the records the subscription client sends.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "alertmaild.h"
#include "bmc/text.h"

namespace {

// Matches on the name alone, without asking for a value as GetPropertyFromInstance does, so the
// empty array that CIMCWL_CreatePropertyArray has just appended is found too.
CIMProperty *find_array(const CIMInstance *object, const char *name) {
  for (CIMProperty *p = object ? object->properties : nullptr; p; p = p->next)
    if (p->isArray && bmc::equal_ignoring_case(p->name, name)) return p;
  return nullptr;
}

// A malloc'ed copy, NULL for NULL; *failed set when the copy could not be
// made.
char *copy(const char *text, bool *failed) {
  // A NULL text is no failure. The flag is only ever set here, never cleared, so a caller starts
  // it at false and can check several copies with one test.
  if (!text) return nullptr;
  char *out = strdup(text);
  if (!out) *failed = true;
  return out;
}

}  // namespace

CIMProperty *GetPropertyFromInstance(const CIMInstance *instance, const char *name) {
  // A property of that name without a value is passed over and the search goes on. Callers may
  // therefore read p->value->value of the result unchecked.
  for (CIMProperty *p = instance ? instance->properties : nullptr; p; p = p->next)
    if (bmc::equal_ignoring_case(p->name, name) && p->value && p->value->value) return p;
  return nullptr;
}

CIMProperty *GetPropertyThrInstance(const CIMInstance *instance, const char *name) {
  return GetPropertyFromInstance(instance, name);
}

int GetStringPropertyFromInstance(const CIMInstance *instance, const char *name, char *out,
                                  int length) {
  if (!out || length <= 0) return -1;
  out[0] = '\0';
  const CIMProperty *p = GetPropertyFromInstance(instance, name);
  if (!p) return -1;
  // One byte is kept back for the NUL: with length 64 at most 63 characters are copied. A longer
  // text is cut and the answer is still 0.
  const std::size_t n = ::strnlen(p->value->value, static_cast<std::size_t>(length) - 1);
  std::memcpy(out, p->value->value, n);
  out[n] = '\0';
  return 0;
}

int GetIntegerPropertyFromInstance(const CIMInstance *instance, const char *name, int *out) {
  if (!out) return -1;
  *out = 0;
  const CIMProperty *p = GetPropertyFromInstance(instance, name);
  if (!p) return -1;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(p->value->value, &end, 10);
  // No digits at all (end has not moved) is a failure, while text after the digits is accepted:
  // "12 ms" gives 12. The int32 limits are tested separately because long can be wider than int.
  // On each of these failures *out stays 0.
  if (end == p->value->value || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return -1;
  *out = static_cast<int>(n);
  return 0;
}

int PropertyHasValue(const CIMInstance *instance, const char *name, const char *value) {
  if (!value) return -1;
  // Looks at every property of that name, not just the first. The name compares without regard to
  // case, the value exactly: "wql" does not match "WQL".
  for (const CIMProperty *p = instance ? instance->properties : nullptr; p; p = p->next)
    if (bmc::equal_ignoring_case(p->name, name) && p->value && p->value->value &&
        std::strcmp(p->value->value, value) == 0)
      return 0;
  return -1;
}

void AppendProperty(CIMProperty **list, const char *name, const char *type, const char *value) {
  if (!list) return;
  CIMProperty *p = createProperty(name, type, value);
  if (!p) return;
  // tail points at the link to fill, either the list head or the last next field, so an empty list
  // needs no case of its own.
  CIMProperty **tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
}

char *createClassName(const char *name) { return name ? strdup(name) : nullptr; }

CIMValue *createValue(const char *value) {
  auto *v = static_cast<CIMValue *>(std::calloc(1, sizeof(CIMValue)));
  bool failed = false;
  if (v) v->value = copy(value, &failed);
  // Set only when the record exists but its text could not be copied. A NULL value is valid and
  // gives a record without text.
  if (failed) {
    Free_Value(v);
    return nullptr;
  }
  return v;
}

CIMProperty *createProperty(const char *name, const char *type, const char *value) {
  // calloc leaves unset members NULL and isArray 0, so a half-built record can go to Free_Property
  // below.
  auto *p = static_cast<CIMProperty *>(std::calloc(1, sizeof(CIMProperty)));
  if (!p) return nullptr;
  bool failed = false;
  p->name = copy(name, &failed);
  p->type = copy(type, &failed);
  // Without a value the property gets no value record at all, which is how
  // CIMCWL_CreatePropertyArray makes its empty array.
  if (value) {
    p->value = createValue(value);
    failed = failed || !p->value;
  }
  if (failed) {
    Free_Property(p);
    return nullptr;
  }
  return p;
}

CIMPropertyRef *createPropertyRef(const char *name, const CIMInstanceName *instance_name) {
  auto *r = static_cast<CIMPropertyRef *>(std::calloc(1, sizeof(CIMPropertyRef)));
  if (!r) return nullptr;
  bool failed = false;
  r->name = copy(name, &failed);
  if (instance_name) {
    // The reference holds its own clone, so the caller keeps ownership of instance_name.
    r->instanceName = Clone_InstanceName(instance_name);
    failed = failed || !r->instanceName;
  }
  if (failed) {
    Free_PropertyRef(r);
    return nullptr;
  }
  return r;
}

void freeClassName(char *name) { std::free(name); }
void freeValue(CIMValue *value) { Free_Value(value); }
void freeProperty(CIMProperty *property) { Free_Property(property); }
void freePropertyRef(CIMPropertyRef *reference) { Free_PropertyRef(reference); }

int CIMCWL_CreatePropertyArray(CIMInstance *object, const char *name, const char *type) {
  if (!object || !name || !type) return -1;
  CIMProperty *p = createProperty(name, type, nullptr);
  if (!p) return -1;
  p->isArray = 1;
  CIMProperty **tail = &object->properties;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  return 0;
}

int IsPropertyArrayPresent(const CIMInstance *object, const char *name) {
  return find_array(object, name) ? 0 : -1;
}

int CIMCWL_CreateValueArrayValue(CIMInstance *object, const char *name, const char *value) {
  if (!object || !name || !value) return -1;
  if (!find_array(object, name) && CIMCWL_CreatePropertyArray(object, name, "string") != 0)
    return -1;
  // The new value is made before the old one is released, so the property keeps its old values
  // when memory runs out.
  CIMValue *v = createValue(value);
  if (!v) return -1;
  // Looked up again because the property may have been appended just above; by now it is certain
  // to exist.
  CIMProperty *p = find_array(object, name);
  Free_Value(p->value);
  p->value = v;
  return 0;
}
