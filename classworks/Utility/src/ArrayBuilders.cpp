// CMPI array builders for the record conventions of the class modules:
// -1-ended integer lists, NULL-terminated text lists, counted lists, and
// texts laid out at a fixed stride.  Each returns a new broker array, or
// NULL when there is nothing to build or the broker refuses.

#include <cstring>

#include "Utility.h"

namespace {

CMPIArray *new_array(const CMPIBroker *broker, int count, CMPIType type) {
  if (!broker || count < 0) return nullptr;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIArray *array = broker->eft->newArray(broker, static_cast<CMPICount>(count), type, &rc);
  return rc.rc == CMPI_RC_OK ? array : nullptr;
}

CMPIArray *uint16_elements(const CMPIBroker *broker, int count, auto value_at) {
  CMPIArray *array = new_array(broker, count, CMPI_uint16);
  for (int i = 0; array && i < count; ++i) {
    CMPIUint16 v = static_cast<CMPIUint16>(value_at(i));
    array->ft->setElementAt(array, static_cast<CMPICount>(i), reinterpret_cast<CMPIValue *>(&v),
                            CMPI_uint16);
  }
  return array;
}

CMPIArray *string_array(const CMPIBroker *broker, int count, auto text_at) {
  CMPIArray *array = new_array(broker, count, CMPI_string);
  for (int i = 0; array && i < count; ++i) {
    const char *text = text_at(i);
    if (!text) continue;  // stays a null element
    // CMPI_chars values are passed as the text pointer itself.
    array->ft->setElementAt(array, static_cast<CMPICount>(i),
                            reinterpret_cast<const CMPIValue *>(text), CMPI_chars);
  }
  return array;
}

}  // namespace

CMPIArray *PH_Dup_uint16_Array(const CMPIBroker *broker, const int32_t *values) {
  if (!values) return nullptr;
  std::size_t count = 0;
  while (values[count] >= 0) ++count;
  return cw::uint16_array(broker, {values, count});
}

CMPIArray *Dup_uint16_Array(const CMPIBroker *broker, int count, const uint16_t *values) {
  if (count > 0 && !values) return nullptr;
  return uint16_elements(broker, count, [&](int i) { return values[i]; });
}

CMPIArray *PH_Dup_variable_string_Array(const CMPIBroker *broker, char *const *texts) {
  if (!texts) return nullptr;
  int count = 0;
  while (texts[count]) ++count;
  if (count == 0) return nullptr;
  return string_array(broker, count, [&](int i) { return texts[i]; });
}

CMPIArray *Dup_variable_string_Array(const CMPIBroker *broker, int count, char *const *texts) {
  if (count > 0 && !texts) return nullptr;
  return string_array(broker, count, [&](int i) { return texts[i]; });
}

CMPIArray *Dup_const_string_Array(const CMPIBroker *broker, int count, const char *first,
                                  int stride) {
  if ((count > 0 && !first) || stride <= 0) return nullptr;
  return string_array(broker, count, [&](int i) { return first + i * stride; });
}

// The list ends at its first empty text, so the caller's table must end with
// one; that entry is not published.
CMPIArray *PH_Dup_const_string_Array(const CMPIBroker *broker, const char *first, int stride) {
  if (!first || stride <= 0) return nullptr;
  int count = 0;
  while (first[count * stride] != '\0') ++count;
  return Dup_const_string_Array(broker, count, first, stride);
}
