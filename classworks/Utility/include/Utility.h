/*
 * Utility: the provider core's shared helpers, exported by libClassWorks with
 * C linkage for the class modules and for outside association code.
 *
 * - value and key helpers: whether a property was asked for, the key check of
 *   an object path, typed readers of CMPI values, CMPI array builders, and
 *   the comparison of a modified instance with the current one;
 * - library initialisation (PH_Init) and the two library-wide records it
 *   fills, the hook table g_fp and the build-feature record g_corefeatures.
 *
 * Helpers answer 0 for success and -1 for failure unless a comment says
 * otherwise; they leave the CMPI status to the operation that called them.
 */
#ifndef UTILITY_H
#define UTILITY_H

#include <cmpimacs.h>
#include <stdint.h>

#include "bmc/export.h"
#include "buildopts.h"

BMC_BEGIN_C

/* ---- library initialisation --------------------------------------------- */

#define PH_HOOK_SLOTS 129

/* The hook table, filled once by Get_Function_Pointer; no code reads it. */
BMC_EXPORT extern void *g_fp[PH_HOOK_SLOTS];

/* Fills g_fp and the exported build-feature record g_corefeatures; always 0.
   Code of this library reads that record only through cw::core_features():
   the entry libraries export records of the same name that nothing fills,
   and a reference by name may bind to one of those (see Init.cpp), so the
   name is not declared here and may not be used after this header. */
BMC_EXPORT int PH_Init(void);

/* ---- value and key helpers ---------------------------------------------- */

/* 1 when there is no list or the name is in it (ignoring case); 0 when
   absent or when the name is NULL. */
BMC_EXPORT int ExistsInList(const char **list, const char *name);

/* Checks the path's keys against the class's key names and hands out the
   string key values by key-name index.  0, or -1 with the status set:
   {1 "Key Property Missing"}, {13 "Invalid Data Type"}, {4 "Key Value
   Missing"}, {4 "Invalid Key Value"}, {12 "No Such Key Property"}.  Slots of
   key names that the path does not carry keep what the caller put there.
   At most key_count values are ever written. */
BMC_EXPORT int CheckForValidObjectPath(const CMPIBroker *broker, const CMPIObjectPath *path,
                                       const char *const *key_list, CMPIString **key_values,
                                       int key_count, CMPIStatus *status);

/* Typed readers: the value's own type is copied; a CMPI_string is parsed
   (base 0, range-checked; a missing string gives 0); any other type fails. */
BMC_EXPORT int GetUINT8Value(CMPIData data, uint8_t *out);
BMC_EXPORT int GetUINT16Value(CMPIData data, uint16_t *out);
BMC_EXPORT int GetUINT32Value(CMPIData data, uint32_t *out);
BMC_EXPORT int GetUINT64Value(CMPIData data, uint64_t *out);
BMC_EXPORT int GetSINT8Value(CMPIData data, int8_t *out);
BMC_EXPORT int GetSINT16Value(CMPIData data, int16_t *out);
BMC_EXPORT int GetSINT32Value(CMPIData data, int32_t *out);
BMC_EXPORT int GetSINT64Value(CMPIData data, int64_t *out);
BMC_EXPORT int GetBoolValue(CMPIData data, unsigned char *out);
BMC_EXPORT int GetStringValue(CMPIData data, CMPIString **out);
/* Arrays: a calloc'ed buffer of *count elements that the caller frees. */
BMC_EXPORT int GetUINT16AValue(CMPIData data, uint16_t **out, int *count);
BMC_EXPORT int GetStringAValue(CMPIData data, CMPIString ***out, int *count);

/* 1 when text is an integer text: signed texts need a leading sign; a 0x or
   0X prefix makes the rest hexadecimal; the empty remainder is valid. */
BMC_EXPORT int IsValidIntValue(const char *text, int is_signed);
BMC_EXPORT int ParseToUnsignedInt(CMPIData data, uint64_t *out);
BMC_EXPORT int ParseToSignedInt(CMPIData data, int64_t *out);

/* ---- CMPI array builders (NULL when nothing is built) --------------------- */

/* int32 values ended by the first negative one, as CMPI_uint16 elements. */
BMC_EXPORT CMPIArray *PH_Dup_uint16_Array(const CMPIBroker *broker, const int32_t *values);
BMC_EXPORT CMPIArray *Dup_uint16_Array(const CMPIBroker *broker, int count, const uint16_t *values);
/* NULL-terminated text pointers, as CMPI_string elements. */
BMC_EXPORT CMPIArray *PH_Dup_variable_string_Array(const CMPIBroker *broker, char *const *texts);
BMC_EXPORT CMPIArray *Dup_variable_string_Array(const CMPIBroker *broker, int count,
                                                char *const *texts);
/* Texts laid out every stride bytes from first: count of them, or (the PH_
   form) up to the first empty text. */
BMC_EXPORT CMPIArray *Dup_const_string_Array(const CMPIBroker *broker, int count, const char *first,
                                             int stride);
BMC_EXPORT CMPIArray *PH_Dup_const_string_Array(const CMPIBroker *broker, const char *first,
                                                int stride);

/* ---- modified-instance comparison ----------------------------------------- */

#define DEFAULT_LIST_MAX 64
#define DEFAULT_LIST_NAME 64

typedef struct DefaultEntry {
  char name[DEFAULT_LIST_NAME];
  CMPIData value;
} DefaultEntry;

typedef struct DefaultList {
  DefaultEntry entries[DEFAULT_LIST_MAX];
  int32_t count;
} DefaultList;

/* Copies the name into entry index (strncpy of at most 64 bytes, always
   NUL-ended here); the value and the count are untouched.  An index outside
   the list is ignored. */
BMC_EXPORT void AddTo_DefaultList(DefaultList *list, const char *name, int index);

/* Collects the settable properties that a ModifyInstance changes into out.
   With a property list each listed name must be modifiable (else -1 with the
   name in refused); without one every changed property of new_inst is
   compared with current, and unmodifiable changes are listed in refused
   (separated by ", ") while the result stays 0.  refused must hold
   REFUSED_PROPERTIES_SIZE bytes; names that do not fit are cut there. */
#define REFUSED_PROPERTIES_SIZE 1024
BMC_EXPORT int getModifiableProperties(const CMPIInstance *new_inst, const CMPIInstance *current,
                                       const char **property_list, const DefaultList *modifiable,
                                       DefaultList *out, char *refused);

/* The user name of the context entry "CMPIPrincipal"; 0, or -1 when missing. */
BMC_EXPORT int GetUserForAuthentication(const void *ignored, const CMPIContext *context,
                                        const char **user);

/* Prints to standard output, indented by tabs, only when DEBUG_PROVIDER is
   exactly "YES".  Internal to libClassWorks. */
void ProviderDebugPrint(int indent, const char *format, ...) __attribute__((format(printf, 2, 3)));

BMC_END_C

#ifdef __cplusplus
#include <cstring>
#include <span>
#include <string>

#include "bmc/text.h"

namespace cw {
// The text of a fixed-width field that may fill its width without a NUL.
using bmc::text_of;

// The text of a CMPI string; NULL for none.
const char *string_chars(const CMPIString *s);

// The values as CMPI_uint16 elements (each value's low 16 bits); NULL when
// there are none or the broker refuses.
CMPIArray *uint16_array(const CMPIBroker *broker, std::span<const int32_t> values);

// This library's own build-feature record, as PH_Init filled it, whatever
// record of the exported name another library exports.
const CoreFeatures &core_features();

// A step that PH_Init runs once the records are filled, for a class module
// that has something to settle when the object manager starts.  A module
// adds its step as constant data in the library's section "cw_startup", so
// the framework names no module and no static constructor runs:
//   [[gnu::used, gnu::section("cw_startup")]] constexpr cw::StartupStep kStart{my_start};
// The steps run in link order; each must not throw.
struct StartupStep {
  void (*run)();
};
}  // namespace cw
#endif

/* Naming the exported record after this point is a compile error. */
#pragma GCC poison g_corefeatures

#endif /* UTILITY_H */
