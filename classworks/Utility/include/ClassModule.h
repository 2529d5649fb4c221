/*
 * The class-module framework.
 *
 * Every CIM class that libClassWorks serves is one class module: a fixed
 * family of exported C functions named after the class (PH_EI_X, PH_GI_X,
 * ..., PH_X_GetInstArray) that the entry library and the instance-array
 * lookup find by name at run time.  A module declares its class once:
 *
 *   - the record (a trivially copyable struct of fixed-width texts, integers
 *     and -1-ended integer lists, key fields first),
 *   - a ClassSpec: the CIM class name, the keys in key-list order, the other
 *     properties in publishing order, where the records come from, and only
 *     the operations that differ from the family's defaults,
 *   - one CLASS_MODULE(X, spec) line that exports the family.
 *
 * The defaults: get checks the path's keys and finds the record by every key
 * (case-sensitive); enumerations build one instance or path per record; keys
 * are always published, other properties only when the property list names
 * them (ignoring case) and, for texts, only when not empty; create, modify,
 * delete and invoke answer status 7.  Any one function of the family can be
 * replaced through the descriptor's Overrides, and the family then calls the
 * replacement wherever it would call its own.
 *
 * Nothing here keeps state between calls, and no exception leaves an
 * exported function: each turns a failure into the family's status.
 */
#ifndef CLASSMODULE_H
#define CLASSMODULE_H

#include <cmpimacs.h>
#include <stdint.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>

#include "BmcAccess.h"
#include "ScopedAccess.h"
#include "Utility.h"
#include "bmc/text.h"

namespace cw {

// ---- record conventions -----------------------------------------------------

// Copies at most N-1 characters and always ends the field with a NUL.
template <std::size_t N>
void copy_text(char (&field)[N], const char *text) {
  std::size_t n = text ? ::strnlen(text, N - 1) : 0;
  std::memcpy(field, text ? text : "", n);
  field[n] = '\0';
}

// Integer lists: a list holds its values up to its first negative element
// or up to its capacity, whichever comes first, so a full list has no -1 at
// its end.

// Presets an integer list: every element -1, so the list is empty.
template <std::size_t N>
void clear_list(int32_t (&list)[N]) {
  std::memset(list, 0xFF, sizeof list);
}

// The values of an integer list.
template <std::size_t N>
std::span<const int32_t> list_values(const int32_t (&list)[N]) {
  std::size_t n = 0;
  while (n < N && list[n] >= 0) ++n;
  return {list, n};
}

// Fills an integer list with count values; values beyond the list's
// capacity are dropped.
template <std::size_t N>
void copy_list(int32_t (&list)[N], const int32_t *values, int count) {
  clear_list(list);
  for (std::size_t i = 0; values && count > 0 && i < N && i < static_cast<std::size_t>(count); ++i)
    list[i] = values[i];
}

// Fills an integer list from a comma-separated text of decimal values, as
// stored lists are kept; values beyond the list's capacity are dropped.
template <std::size_t N>
void set_list(int32_t (&list)[N], const char *text) {
  clear_list(list);
  char **items = nullptr;
  uint16_t count = 0;
  if (PH_GetArrayCount(text, &items, &count) != 0) return;
  std::size_t k = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (items[i] && k < N) list[k++] = static_cast<int32_t>(std::strtol(items[i], nullptr, 10));
    std::free(items[i]);
  }
  std::free(items);
}

// Adds n zeroed records to the end of the caller's record array and counts
// them at once (a count below 0 counts as 0), so that from here on the
// caller owns and frees them, filled or not; returns the first new one.
// nullptr, with the array and count untouched, when memory runs out.
template <class R>
R *append_records(R **array, int *count, int n = 1) {
  static_assert(std::is_trivially_copyable_v<R>, "records are plain fixed-size structs");
  if (!array || !count || n < 1) return nullptr;
  const int old = *count < 0 ? 0 : *count;
  R *bigger =
      old == 0
          ? static_cast<R *>(std::calloc(static_cast<std::size_t>(n), sizeof(R)))
          : static_cast<R *>(std::realloc(*array, static_cast<std::size_t>(old + n) * sizeof(R)));
  if (!bigger) return nullptr;
  if (old > 0)
    std::memset(static_cast<void *>(bigger + old), 0, static_cast<std::size_t>(n) * sizeof(R));
  *array = bigger;
  *count = old + n;
  return bigger + old;
}

// ---- descriptors ------------------------------------------------------------

// Publishes one property of a record on an instance; false when setProperty
// failed.  Returning true without setting anything leaves the property out.
using PublishFn = bool (*)(const CMPIBroker *, const CMPIInstance *, const char *name,
                           const void *record);

template <class R>
struct Property {
  const char *name;
  PublishFn publish;
};

template <class R>
struct Key {
  const char *name;
  const char *(*text)(const void *record);
  char *(*field)(void *record, std::size_t *width);
};

template <class M>
struct member;
template <class C, class F>
struct member<F C::*> {
  using record = C;
  using field = F;
};
template <auto M>
using record_of = typename member<decltype(M)>::record;

// setProperty with the CMPI value convention: for CMPI_chars the text
// pointer itself is passed, for every other type a pointer to the value.
bool set_value(const CMPIInstance *inst, const char *name, CMPIValue value, CMPIType type);

template <auto M>
constexpr Key<record_of<M>> key(const char *name) {
  using R = record_of<M>;
  return {name, [](const void *r) -> const char * { return (static_cast<const R *>(r)->*M); },
          [](void *r, std::size_t *width) -> char * {
            *width = sizeof(static_cast<R *>(r)->*M);
            return static_cast<R *>(r)->*M;
          }};
}

// The keys of a class scoped to a system (a service, an endpoint, an access
// point, ...), in the key-list order most such classes use.
template <class R>
constexpr Key<R> scoped_keys[4] = {
    key<&R::SystemCreationClassName>("SystemCreationClassName"),
    key<&R::CreationClassName>("CreationClassName"),
    key<&R::SystemName>("SystemName"),
    key<&R::Name>("Name"),
};
// The same keys in the order of the classes whose key list begins with Name.
template <class R>
constexpr Key<R> name_first_scoped_keys[] = {scoped_keys<R>[3], scoped_keys<R>[0],
                                             scoped_keys<R>[1], scoped_keys<R>[2]};

// The names of a key list, in its order, as CheckForValidObjectPath takes
// them.
template <class R, std::size_t N>
constexpr std::array<const char *, N> key_names(const Key<R> (&keys)[N]) {
  std::array<const char *, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = keys[i].name;
  return names;
}

namespace detail {
// The four scoping key fields alone, to read the names of the two orders.
struct ScopedKeyFields {
  char SystemCreationClassName[1], CreationClassName[1], SystemName[1], Name[1];
};
}  // namespace detail
inline constexpr auto scoped_key_names = key_names(scoped_keys<detail::ScopedKeyFields>);
inline constexpr auto name_first_scoped_key_names =
    key_names(name_first_scoped_keys<detail::ScopedKeyFields>);

// Whether key values, in the order of a key list, name the record: every
// value present and equal to the record's key (case-sensitive).
template <class R>
bool keys_match(std::span<const Key<R>> keys, const R &record, CMPIString *const *values) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char *want = values[i] ? values[i]->ft->getCharPtr(values[i], nullptr) : nullptr;
    if (!want || std::strcmp(keys[i].text(&record), want) != 0) return false;
  }
  return true;
}
template <class R, std::size_t N>
bool keys_match(const Key<R> (&keys)[N], const R &record, CMPIString *const *values) {
  return keys_match(std::span<const Key<R>>(keys), record, values);
}

// A fixed-width text, published with CMPI_chars when not empty.
template <auto M>
constexpr Property<record_of<M>> text(const char *name) {
  using R = record_of<M>;
  return {name, [](const CMPIBroker *, const CMPIInstance *inst, const char *n, const void *r) {
            const char *t = static_cast<const R *>(r)->*M;
            if (t[0] == '\0') return true;
            CMPIValue v;
            v.chars = const_cast<char *>(t);
            return set_value(inst, n, v, CMPI_chars);
          }};
}

// Puts an integer of any width into a CMPIValue of type T, by value.
template <CMPIType T, class F>
CMPIValue value_of(F field) {
  CMPIValue v;
  std::memset(&v, 0, sizeof v);
  if constexpr (T == CMPI_boolean)
    v.boolean = static_cast<CMPIBoolean>(field);
  else if constexpr (T == CMPI_uint8)
    v.uint8 = static_cast<CMPIUint8>(field);
  else if constexpr (T == CMPI_uint16)
    v.uint16 = static_cast<CMPIUint16>(field);
  else if constexpr (T == CMPI_uint32)
    v.uint32 = static_cast<CMPIUint32>(field);
  else if constexpr (T == CMPI_uint64)
    v.uint64 = static_cast<CMPIUint64>(field);
  else if constexpr (T == CMPI_sint32)
    v.sint32 = static_cast<CMPISint32>(field);
  else if constexpr (T == CMPI_sint64)
    v.sint64 = static_cast<CMPISint64>(field);
  else
    static_assert(T == CMPI_boolean, "unsupported scalar type");
  return v;
}

// An integer or boolean field, published with the CMPI type T (which may be
// wider than the field, as some classes publish a uint16 field as uint32).
template <auto M, CMPIType T>
constexpr Property<record_of<M>> scalar(const char *name) {
  using R = record_of<M>;
  return {name, [](const CMPIBroker *, const CMPIInstance *inst, const char *n, const void *r) {
            return set_value(inst, n, value_of<T>(static_cast<const R *>(r)->*M), T);
          }};
}
template <auto M>
constexpr auto boolean(const char *name) {
  return scalar<M, CMPI_boolean>(name);
}
template <auto M>
constexpr auto uint8(const char *name) {
  return scalar<M, CMPI_uint8>(name);
}
template <auto M>
constexpr auto uint16(const char *name) {
  return scalar<M, CMPI_uint16>(name);
}
template <auto M>
constexpr auto uint32(const char *name) {
  return scalar<M, CMPI_uint32>(name);
}
template <auto M>
constexpr auto uint64(const char *name) {
  return scalar<M, CMPI_uint64>(name);
}
template <auto M>
constexpr auto sint32(const char *name) {
  return scalar<M, CMPI_sint32>(name);
}

// A count of days, seconds or microseconds published as a CMPI date-time
// interval of that many microseconds (Unit: microseconds per unit).
template <auto M, CMPIUint64 Unit>
constexpr Property<record_of<M>> interval(const char *name) {
  using R = record_of<M>;
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            auto units = static_cast<CMPIUint64>(static_cast<const R *>(r)->*M);
            CMPIStatus rc{CMPI_RC_OK, nullptr};
            CMPIDateTime *dt = b->eft->newDateTimeFromBinary(b, units * Unit, 1, &rc);
            if (!dt || rc.rc != CMPI_RC_OK) return false;
            CMPIValue v;
            v.dateTime = dt;
            return set_value(inst, n, v, CMPI_dateTime);
          }};
}
constexpr CMPIUint64 kMicrosPerSecond = 1000000ULL;
constexpr CMPIUint64 kMicrosPerDay = 86400000000ULL;

// An integer list, published as a uint16 array; an empty list leaves the
// property out.
template <auto M>
constexpr Property<record_of<M>> uint16_list(const char *name) {
  using R = record_of<M>;
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            CMPIArray *array = uint16_array(b, list_values(static_cast<const R *>(r)->*M));
            if (!array) return true;
            CMPIValue v;
            v.array = array;
            return set_value(inst, n, v, CMPI_uint16A);
          }};
}

// A NULL-ended array of texts the record owns (char *X[N], at most N-1
// texts), published as a string array; no first text leaves the property
// out.
template <auto M>
constexpr Property<record_of<M>> text_list(const char *name) {
  using R = record_of<M>;
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            const auto &list = static_cast<const R *>(r)->*M;
            constexpr std::size_t cap = sizeof list / sizeof list[0];
            if (list[cap - 1]) return false;  // an unterminated list is a broken record
            if (!list[0]) return true;
            CMPIArray *array = PH_Dup_variable_string_Array(b, list);
            if (!array) return false;
            CMPIValue v;
            v.array = array;
            return set_value(inst, n, v, CMPI_stringA);
          }};
}

// Frees the texts of a NULL-ended text list and empties it.
template <std::size_t N>
void free_texts(char *(&list)[N]) {
  for (char *&text : list) {
    std::free(text);
    text = nullptr;
  }
}

// A property whose value the module computes: Fn(broker, instance, name,
// record) -> false on failure.
template <class R, bool (*Fn)(const CMPIBroker *, const CMPIInstance *, const char *, const R &)>
constexpr Property<R> custom(const char *name) {
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            return Fn(b, inst, n, *static_cast<const R *>(r));
          }};
}

// ---- the family's functions, as the module may replace them ----------------

template <class R>
struct Overrides {
  CMPIStatus (*create)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                       const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *) = nullptr;
  CMPIStatus (*modify)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                       const CMPIObjectPath *, const CMPIInstance *, const char **,
                       const CMPIResult *) = nullptr;
  CMPIStatus (*remove)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                       const CMPIObjectPath *, const CMPIResult *) = nullptr;
  CMPIStatus (*invoke)(const CMPIBroker *, CMPIMethodMI *, const CMPIContext *,
                       const CMPIObjectPath *, const char *, const CMPIArgs *, const CMPIResult *,
                       CMPIArgs *) = nullptr;
  void (*get_instance)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                       const char **, const CMPIResult *, CMPIStatus *) = nullptr;
  void (*enumerate)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *, const char **,
                    const CMPIResult *, CMPIStatus *) = nullptr;
  void (*enumerate_names)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                          const CMPIResult *, CMPIStatus *) = nullptr;
  CMPIObjectPath *(*make_path)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                               const R *, CMPIStatus *) = nullptr;
  CMPIInstance *(*make_instance)(const CMPIBroker *, const CMPIContext *, const CMPIObjectPath *,
                                 const char **, const R *, CMPIStatus *) = nullptr;
  int (*get)(R **, CMPIString **) = nullptr;
  CMPIArray *(*instance_array)(const CMPIObjectPath *, const CMPIBroker *, const CMPIContext *,
                               const char **) = nullptr;
};

// Where the records come from and how they go.  enumerate_all appends the
// class's records to the caller's array (PH_Enum_All_X), filling each unless
// keys_only is set; fill completes one record from its source (PH_Fill_X),
// and is what enumerate_all calls for that.
// The record source of a descriptor that names none: every enumeration fails.
template <class R>
int no_records(R **, int *, int) {
  return -1;
}

// Frees an array of plain records (they own nothing).
template <class R>
void free_records(R **array, int) {
  if (!array) return;
  std::free(*array);
  *array = nullptr;
}

template <class R>
bool keep_every(const R &) {
  return false;
}

template <class R>
struct Records {
  int (*enumerate_all)(R **array, int *count, int keys_only) = no_records<R>;
  void (*fill)(R *record, const void *source) = nullptr;
  // Frees an array of count records (a single record is an array of one)
  // whose records own allocations, those first; none: the records are
  // plain and freeing the array is enough.
  void (*release)(R **array, int count) = nullptr;
  // Records that enumerations and instance arrays pass over (an instance
  // array leaves their slot unset); enumerations of names never skip.
  bool (*skip)(const R &record) = keep_every<R>;
};

// Wording that a few modules change.
struct Messages {
  const char *get_failed = "Failed to Get Instance";
  const char *enumerate_failed = "Failed to Enumerate Instance";
  const char *enumerate_names_failed = "Failed to Enumerate Instance Names";
  const char *invoke_not_supported = "Invoke Method not supported";
};

template <class R>
struct ClassSpec {
  using Record = R;
  const char *cim_class;
  // The key list: the order of the key values a get receives (PH_Get_X)
  // and, unless instance_key_order or path_key_order says otherwise, of the
  // keys in instances and paths.
  std::span<const Key<R>> keys;
  std::span<const Property<R>> properties;
  Records<R> records;
  Overrides<R> overrides{};
  Messages messages{};
  // The order an instance sets its keys in, by name, for a class whose
  // instances do not follow the key list; empty: the key list's order.
  std::span<const char *const> instance_key_order{};
  // The same for the keys of a path (make_path).
  std::span<const char *const> path_key_order{};
};

// A fixed number of built-in records: SetKeys writes record i's keys, Fill
// the rest (skipped for names-only enumerations; may be nullptr).
template <class R, int N, void (*SetKeys)(R &, int), void (*Fill)(R *, const void *)>
int built_in(R **array, int *count, int keys_only);

// One record per row of a main-store kind, in store order: GetAll reads the
// rows (db_get_all_<kind>: handle, count, rows), SetKeys writes a record's
// keys from its row, Fill(record, row) the rest (skipped for names-only
// enumerations; a Fill that answers a number fails the enumeration with a
// non-zero answer).  No row is no failure; a failed store or allocation is.
template <class R, class Row, int (*GetAll)(DBHandle, int *, Row **),
          void (*SetKeys)(R &, const Row &), auto Fill>
int store_rows(R **array, int *count, int keys_only);

// ---- compile-time checks of a descriptor ----------------------------------

template <class R>
constexpr bool valid(const ClassSpec<R> &s) {
  if (!s.cim_class || s.keys.empty()) return false;
  const char *names[128] = {};
  std::size_t n = 0;
  for (const auto &k : s.keys) {
    if (!k.name || n == 128) return false;
    names[n++] = k.name;
  }
  for (const auto &p : s.properties) {
    if (!p.name || n == 128) return false;
    names[n++] = p.name;
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (bmc::equal_ignoring_case(names[i], names[j])) return false;
  // An instance or path key order names every key once.
  for (std::span<const char *const> order : {s.instance_key_order, s.path_key_order}) {
    if (order.empty()) continue;
    if (order.size() != s.keys.size()) return false;
    for (const auto &k : s.keys) {
      std::size_t named = 0;
      for (const char *name : order)
        named += name && bmc::equal_ignoring_case(k.name, name) ? 1 : 0;
      if (named != 1) return false;
    }
  }
  return true;
}

}  // namespace cw

#include "ClassModuleImpl.h"

#endif /* CLASSMODULE_H */
