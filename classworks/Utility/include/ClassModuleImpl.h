/*
 * The default behaviour of a class module's family, and the macro that
 * exports it under the class's C names.  Included by ClassModule.h; modules
 * do not include this file themselves.
 */
#ifndef CLASSMODULEIMPL_H
#define CLASSMODULEIMPL_H

namespace cw {

CMPIString *new_string(const CMPIBroker *broker, const char *text);
CMPIStatus status(const CMPIBroker *broker, CMPIrc rc, const char *message);
// Status 1, the operation failed, with the message.
inline CMPIStatus failed(const CMPIBroker *broker, const char *message) {
  return status(broker, CMPI_RC_ERR_FAILED, message);
}
inline CMPIStatus failed(const CMPIBroker *broker, const std::string &message) {
  return failed(broker, message.c_str());
}
void set_status(const CMPIBroker *broker, CMPIStatus *st, CMPIrc rc, const char *message);
void release(CMPIObjectPath *path);
void release(CMPIInstance *inst);
void release(CMPIArray *array);

template <class R, int N, void (*SetKeys)(R &, int), void (*Fill)(R *, const void *)>
int built_in(R **array, int *count, int keys_only) {
  R *first = append_records(array, count, N);
  if (!first) return -1;
  for (int i = 0; i < N; ++i) {
    SetKeys(first[i], i);
    if constexpr (Fill != nullptr)
      if (!keys_only) Fill(&first[i], nullptr);
  }
  return 0;
}

template <class R, class Row, int (*GetAll)(DBHandle, int *, Row **),
          void (*SetKeys)(R &, const Row &), auto Fill>
int store_rows(R **array, int *count, int keys_only) {
  Store store;
  if (!store.open()) return -1;
  Row *rows = nullptr;
  int n = 0;
  if (GetAll(store.get(), &n, &rows) != 0) {
    std::free(rows);
    return -1;
  }
  R *first = n > 0 ? append_records(array, count, n) : nullptr;
  int rc = n > 0 && !first ? -1 : 0;
  for (int i = 0; rc == 0 && first && i < n; ++i) {
    SetKeys(first[i], rows[i]);
    if constexpr (Fill != nullptr) {
      if (keys_only) continue;
      if constexpr (std::is_void_v<decltype(Fill(&first[i], &rows[i]))>)
        Fill(&first[i], &rows[i]);
      else if (Fill(&first[i], &rows[i]) != 0)
        rc = -1;
    }
  }
  std::free(rows);
  return rc;
}

// The record counts of the arrays that PH_Enum_All_X of a class whose
// records own allocations handed out, for the one-argument PH_Clean_X,
// which is given only the array: it frees every record of an array noted
// here and one record of any other (the one record a get handed out).
// Releasing an array through the family forgets it.
void note_record_count(const void *array, int count);
int noted_record_count(const void *array);
void forget_record_count(const void *array);

template <const auto &S>
struct Family {
  using R = typename std::remove_cvref_t<decltype(S)>::Record;
  static_assert(valid(S), "class descriptor needs a class name, keys and unique names");
  static constexpr std::size_t kKeys = S.keys.size();

  // The index in the key list of the i-th key of an order (empty: the key
  // list's own).
  static constexpr std::size_t key_in(std::span<const char *const> order, std::size_t i) {
    if (order.empty()) return i;
    for (std::size_t k = 0; k < kKeys; ++k)
      if (bmc::equal_ignoring_case(S.keys[k].name, order[i])) return k;
    return i;
  }
  static constexpr std::size_t instance_key(std::size_t i) {
    return key_in(S.instance_key_order, i);
  }

  // ---- records -------------------------------------------------------------

  // Whether the records own allocations, so that freeing one takes more
  // than freeing the array.  (Asked at run time: the address of a function
  // template instance is no constant to compare.)
  static bool owning() { return S.records.release != nullptr; }

  // On failure too the count covers every record the source wrote, which
  // the caller frees with the rest.
  static int enumerate_all(R **array, int *count, int keys_only) {
    if (!array || !count) return -1;
    return S.records.enumerate_all(array, count, keys_only);
  }

  // PH_Enum_All_X: as enumerate_all, and the array's count is noted for a
  // one-argument PH_Clean_X of owning records.
  static int enumerate_all_for_caller(R **array, int *count, int keys_only) {
    const R *before = array ? *array : nullptr;
    const int rc = enumerate_all(array, count, keys_only);
    if (owning()) {
      if (before && before != *array) forget_record_count(before);
      if (array && *array) note_record_count(*array, *count);
    }
    return rc;
  }

  static void fill(R *record, const void *source) {
    if constexpr (S.records.fill != nullptr)
      if (record) S.records.fill(record, source);
  }

  // Frees count records fetched by enumerate_all or get.
  static void release_records(R **array, int count) {
    if (!owning()) return free_records(array, count);
    if (array && *array) forget_record_count(*array);
    S.records.release(array, count < 0 ? 0 : count);
  }

  // PH_Clean_X given only the array: every record of an array an
  // enumeration handed out, else the one record a get handed out.
  static void clean(R **array) {
    int count = 1;
    if (owning())
      if (array && *array) count = noted_record_count(*array);
    release_records(array, count);
  }

  static int get(R **out, CMPIString **values) {
    if constexpr (S.overrides.get != nullptr) {
      const int rc = S.overrides.get(out, values);
      if (owning())
        if (rc == 0 && out && *out) forget_record_count(*out);  // one record, whatever came before
      return rc;
    }
    if (!out || !values) return -1;
    for (std::size_t i = 0; i < kKeys; ++i)
      if (!values[i]) return -1;  // every key must be given
    R *all = nullptr;
    int count = 0;
    if (enumerate_all(&all, &count, 0) != 0) {
      release_records(&all, count);
      return -1;
    }
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
      if (keys_match(S.keys, all[i], values)) found = i;
    int result = -1;
    if (found >= 0) {
      R *copy = static_cast<R *>(std::malloc(sizeof(R)));
      if (copy) {
        // The copy takes over what the record owns, so the array's release
        // must not free it: the record's slot is cleared first.
        std::memcpy(static_cast<void *>(copy), &all[found], sizeof(R));
        std::memset(static_cast<void *>(&all[found]), 0, sizeof(R));
        if (owning()) forget_record_count(copy);
        *out = copy;
        result = 0;
      }
    }
    release_records(&all, count);
    return result;
  }

  // ---- publishing ----------------------------------------------------------

  static CMPIObjectPath *new_path(const CMPIBroker *b, const CMPIObjectPath *request) {
    if (!b || !request || !request->ft) return nullptr;
    CMPIString *ns = request->ft->getNameSpace(request, nullptr);
    const char *ns_text = ns ? ns->ft->getCharPtr(ns, nullptr) : nullptr;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIObjectPath *path = b->eft->newObjectPath(b, ns_text, S.cim_class, &rc);
    return rc.rc == CMPI_RC_OK ? path : nullptr;
  }

  static CMPIObjectPath *make_path(const CMPIBroker *b, const CMPIContext *ctx,
                                   const CMPIObjectPath *request, const R *record, CMPIStatus *st) {
    if constexpr (S.overrides.make_path != nullptr)
      return S.overrides.make_path(b, ctx, request, record, st);
    CMPIObjectPath *path = record ? new_path(b, request) : nullptr;
    if (!path) {
      set_status(b, st, CMPI_RC_ERR_FAILED, "Make ObjectPath failed.");
      return nullptr;
    }
    for (std::size_t i = 0; i < kKeys; ++i) {
      const auto &k = S.keys[key_in(S.path_key_order, i)];
      const char *value = k.text(record);
      if (value[0] == '\0' ||
          path->ft->addKey(path, k.name, reinterpret_cast<const CMPIValue *>(value), CMPI_chars)
                  .rc != CMPI_RC_OK) {
        release(path);
        set_status(b, st, CMPI_RC_ERR_FAILED, "Make ObjectPath failed.");
        return nullptr;
      }
    }
    return path;
  }

  static CMPIInstance *make_instance(const CMPIBroker *b, const CMPIContext *ctx,
                                     const CMPIObjectPath *request, const char **properties,
                                     const R *record, CMPIStatus *st) {
    if constexpr (S.overrides.make_instance != nullptr)
      return S.overrides.make_instance(b, ctx, request, properties, record, st);
    CMPIObjectPath *path = record ? new_path(b, request) : nullptr;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIInstance *inst = path ? b->eft->newInstance(b, path, &rc) : nullptr;
    bool ok = inst && rc.rc == CMPI_RC_OK;
    for (std::size_t i = 0; ok && i < kKeys; ++i) {
      const auto &key = S.keys[instance_key(i)];
      const char *value = key.text(record);
      CMPIValue v;
      v.chars = const_cast<char *>(value);
      ok = value[0] != '\0' && set_value(inst, key.name, v, CMPI_chars);
    }
    for (std::size_t i = 0; ok && i < S.properties.size(); ++i) {
      const auto &p = S.properties[i];
      if (ExistsInList(properties, p.name)) ok = p.publish(b, inst, p.name, record);
    }
    if (!ok) {
      release(inst);
      release(path);
      set_status(b, st, CMPI_RC_ERR_FAILED, "Make instance failed.");
      return nullptr;
    }
    return inst;
  }

  // ---- operations ------------------------------------------------------------

  static void get_instance(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                           const char **properties, const CMPIResult *result, CMPIStatus *st) {
    if constexpr (S.overrides.get_instance != nullptr)
      return S.overrides.get_instance(b, ctx, op, properties, result, st);
    CMPIStatus local{CMPI_RC_OK, nullptr};
    if (!st) st = &local;
    const char *names[kKeys];
    CMPIString *values[kKeys];
    for (std::size_t i = 0; i < kKeys; ++i) {
      names[i] = S.keys[i].name;
      values[i] = nullptr;
    }
    R *record = nullptr;
    CheckForValidObjectPath(b, op, names, values, static_cast<int>(kKeys), st);
    if (st->rc == CMPI_RC_OK && get(&record, values) == 0 && record) {
      CMPIInstance *inst = make_instance(b, ctx, op, properties, record, st);
      if (st->rc == CMPI_RC_OK && inst && result) {
        result->ft->returnInstance(result, inst);
        clean(&record);
        return;
      }
    }
    set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.get_failed);
    clean(&record);
  }

  static void enumerate(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                        const char **properties, const CMPIResult *result, CMPIStatus *st) {
    if constexpr (S.overrides.enumerate != nullptr)
      return S.overrides.enumerate(b, ctx, op, properties, result, st);
    CMPIStatus local{CMPI_RC_OK, nullptr};
    if (!st) st = &local;
    R *records = nullptr;
    int count = 0;
    if (enumerate_all(&records, &count, 0) != 0) {
      set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_failed);
    } else {
      for (int i = 0; i < count; ++i) {
        if (S.records.skip(records[i])) continue;
        CMPIInstance *inst = make_instance(b, ctx, op, properties, &records[i], st);
        if (!inst || !result) {
          set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_failed);
          break;
        }
        result->ft->returnInstance(result, inst);
      }
    }
    release_records(&records, count);
  }

  static void enumerate_names(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                              const CMPIResult *result, CMPIStatus *st) {
    if constexpr (S.overrides.enumerate_names != nullptr)
      return S.overrides.enumerate_names(b, ctx, op, result, st);
    CMPIStatus local{CMPI_RC_OK, nullptr};
    if (!st) st = &local;
    R *records = nullptr;
    int count = 0;
    if (enumerate_all(&records, &count, 1) != 0) {
      set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_names_failed);
    } else {
      for (int i = 0; i < count; ++i) {
        CMPIObjectPath *path = make_path(b, ctx, op, &records[i], st);
        if (!path || !result) {
          set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_names_failed);
          break;
        }
        result->ft->returnObjectPath(result, path);
      }
    }
    release_records(&records, count);
  }

  static CMPIArray *instance_array(const CMPIObjectPath *op, const CMPIBroker *b,
                                   const CMPIContext *ctx, const char **properties) {
    if constexpr (S.overrides.instance_array != nullptr)
      return S.overrides.instance_array(op, b, ctx, properties);
    if (!b) return nullptr;
    R *records = nullptr;
    int count = 0;
    if (enumerate_all(&records, &count, 0) != 0) {
      release_records(&records, count);
      return nullptr;
    }
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIArray *array = b->eft->newArray(b, static_cast<CMPICount>(count), CMPI_instance, &rc);
    if (rc.rc != CMPI_RC_OK) array = nullptr;
    for (int i = 0; array && i < count; ++i) {
      if (S.records.skip(records[i])) continue;  // its slot stays unset
      CMPIStatus st{CMPI_RC_OK, nullptr};
      CMPIInstance *inst = make_instance(b, ctx, op, properties, &records[i], &st);
      if (!inst || st.rc != CMPI_RC_OK) {
        release(array);
        array = nullptr;
        break;
      }
      array->ft->setElementAt(array, static_cast<CMPICount>(i),
                              reinterpret_cast<const CMPIValue *>(&inst), CMPI_instance);
    }
    release_records(&records, count);
    return array;
  }

  static CMPIStatus create(const CMPIBroker *b, CMPIInstanceMI *mi, const CMPIContext *ctx,
                           const CMPIObjectPath *op, const CMPIInstance *inst,
                           const CMPIResult *result) {
    if constexpr (S.overrides.create != nullptr)
      return S.overrides.create(b, mi, ctx, op, inst, result);
    return status(b, CMPI_RC_ERR_NOT_SUPPORTED, "CreateInstance not supported");
  }

  static CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *mi, const CMPIContext *ctx,
                           const CMPIObjectPath *op, const CMPIInstance *inst,
                           const char **properties, const CMPIResult *result) {
    if constexpr (S.overrides.modify != nullptr)
      return S.overrides.modify(b, mi, ctx, op, inst, properties, result);
    return status(b, CMPI_RC_ERR_NOT_SUPPORTED, "SetInstance not supported");
  }

  static CMPIStatus remove(const CMPIBroker *b, CMPIInstanceMI *mi, const CMPIContext *ctx,
                           const CMPIObjectPath *op, const CMPIResult *result) {
    if constexpr (S.overrides.remove != nullptr) return S.overrides.remove(b, mi, ctx, op, result);
    return status(b, CMPI_RC_ERR_NOT_SUPPORTED, "DeleteInstance not supported");
  }

  static CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *mi, const CMPIContext *ctx,
                           const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                           const CMPIResult *result, CMPIArgs *out) {
    if constexpr (S.overrides.invoke != nullptr)
      return S.overrides.invoke(b, mi, ctx, op, method, in, result, out);
    return status(b, CMPI_RC_ERR_NOT_SUPPORTED, S.messages.invoke_not_supported);
  }
};

// Runs an operation with no exception escaping into C callers.
template <class F, class Fallback>
auto guarded(F &&f, Fallback &&fallback) noexcept {
  try {
    return f();
  } catch (...) {
    return fallback();
  }
}

}  // namespace cw

// ---- exported names ----------------------------------------------------------
//
// One macro per family function, each only spelling the C name and
// forwarding; CLASS_MODULE exports them all.  A module that must write one
// function by hand (because its C signature differs) uses the single macros
// for the others.  The names are listed in libClassWorks's exports.map.

#define CW_GUARD_STATUS(S, call) \
  cw::guarded([&] { return call; }, [&] { return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr}; })
#define CW_GUARD_VOID(st, call)                      \
  cw::guarded([&] { call; },                         \
              [&] {                                  \
                if (st) st->rc = CMPI_RC_ERR_FAILED; \
              })
#define CW_GUARD_PTR(call) cw::guarded([&] { return call; }, [&] { return decltype(call){}; })

#define CW_EXPORT_CI(X, S)                                                                  \
  extern "C" BMC_EXPORT CMPIStatus PH_CI_##X(const CMPIBroker *b, CMPIInstanceMI *mi,       \
                                             const CMPIContext *c, const CMPIObjectPath *p, \
                                             const CMPIInstance *i, const CMPIResult *r) {  \
    return CW_GUARD_STATUS(S, cw::Family<S>::create(b, mi, c, p, i, r));                    \
  }
#define CW_EXPORT_MI(X, S)                                                                    \
  extern "C" BMC_EXPORT CMPIStatus PH_MI_##X(                                                 \
      const CMPIBroker *b, CMPIInstanceMI *mi, const CMPIContext *c, const CMPIObjectPath *p, \
      const CMPIInstance *i, const char **pl, const CMPIResult *r) {                          \
    return CW_GUARD_STATUS(S, cw::Family<S>::modify(b, mi, c, p, i, pl, r));                  \
  }
#define CW_EXPORT_DI(X, S)                                                                  \
  extern "C" BMC_EXPORT CMPIStatus PH_DI_##X(const CMPIBroker *b, CMPIInstanceMI *mi,       \
                                             const CMPIContext *c, const CMPIObjectPath *p, \
                                             const CMPIResult *r) {                         \
    return CW_GUARD_STATUS(S, cw::Family<S>::remove(b, mi, c, p, r));                       \
  }
#define CW_EXPORT_IM(X, S)                                                                  \
  extern "C" BMC_EXPORT CMPIStatus PH_IM_##X(                                               \
      const CMPIBroker *b, CMPIMethodMI *mi, const CMPIContext *c, const CMPIObjectPath *p, \
      const char *m, const CMPIArgs *in, const CMPIResult *r, CMPIArgs *out) {              \
    return CW_GUARD_STATUS(S, cw::Family<S>::invoke(b, mi, c, p, m, in, r, out));           \
  }
#define CW_EXPORT_GI(X, S)                                                        \
  extern "C" BMC_EXPORT void PH_GI_##X(const CMPIBroker *b, const CMPIContext *c, \
                                       const CMPIObjectPath *p, const char **pl,  \
                                       const CMPIResult *r, CMPIStatus *st) {     \
    CW_GUARD_VOID(st, cw::Family<S>::get_instance(b, c, p, pl, r, st));           \
  }
#define CW_EXPORT_EI(X, S)                                                        \
  extern "C" BMC_EXPORT void PH_EI_##X(const CMPIBroker *b, const CMPIContext *c, \
                                       const CMPIObjectPath *p, const char **pl,  \
                                       const CMPIResult *r, CMPIStatus *st) {     \
    CW_GUARD_VOID(st, cw::Family<S>::enumerate(b, c, p, pl, r, st));              \
  }
#define CW_EXPORT_EIN(X, S)                                                           \
  extern "C" BMC_EXPORT void PH_EIN_##X(const CMPIBroker *b, const CMPIContext *c,    \
                                        const CMPIObjectPath *p, const CMPIResult *r, \
                                        CMPIStatus *st) {                             \
    CW_GUARD_VOID(st, cw::Family<S>::enumerate_names(b, c, p, r, st));                \
  }
#define CW_EXPORT_MAKEPATH(X, S)                                          \
  extern "C" BMC_EXPORT CMPIObjectPath *PH_MakePath_##X(                  \
      const CMPIBroker *b, const CMPIContext *c, const CMPIObjectPath *p, \
      const cw::Family<S>::R *rec, CMPIStatus *st) {                      \
    return CW_GUARD_PTR(cw::Family<S>::make_path(b, c, p, rec, st));      \
  }
#define CW_EXPORT_MAKEINST(X, S)                                                           \
  extern "C" BMC_EXPORT CMPIInstance *PH_MakeInst_##X(                                     \
      const CMPIBroker *b, const CMPIContext *c, const CMPIObjectPath *p, const char **pl, \
      const cw::Family<S>::R *rec, CMPIStatus *st) {                                       \
    return CW_GUARD_PTR(cw::Family<S>::make_instance(b, c, p, pl, rec, st));               \
  }
#define CW_EXPORT_FILL(X, S)                                                       \
  extern "C" BMC_EXPORT void PH_Fill_##X(cw::Family<S>::R *rec, const void *src) { \
    cw::guarded([&] { cw::Family<S>::fill(rec, src); }, [] {});                    \
  }
#define CW_EXPORT_ENUMALL(X, S)                                                                  \
  extern "C" BMC_EXPORT int PH_Enum_All_##X(cw::Family<S>::R **a, int *n, int keys_only) {       \
    return cw::guarded([&] { return cw::Family<S>::enumerate_all_for_caller(a, n, keys_only); }, \
                       [] { return -1; });                                                       \
  }
#define CW_EXPORT_CLEAN(X, S) \
  extern "C" BMC_EXPORT void PH_Clean_##X(cw::Family<S>::R **a) { cw::Family<S>::clean(a); }
#define CW_EXPORT_CLEAN_COUNTED(X, S)                                        \
  extern "C" BMC_EXPORT void PH_Clean_##X(cw::Family<S>::R **a, int count) { \
    cw::Family<S>::release_records(a, count);                                \
  }
#define CW_EXPORT_GET(X, S)                                                               \
  extern "C" BMC_EXPORT int PH_Get_##X(cw::Family<S>::R **out, CMPIString **keys) {       \
    return cw::guarded([&] { return cw::Family<S>::get(out, keys); }, [] { return -1; }); \
  }
#define CW_EXPORT_INSTARRAY(X, S)                                                            \
  extern "C" BMC_EXPORT CMPIArray *PH_##X##_GetInstArray(                                    \
      const CMPIObjectPath *p, const CMPIBroker *b, const CMPIContext *c, const char **pl) { \
    return CW_GUARD_PTR(cw::Family<S>::instance_array(p, b, c, pl));                         \
  }

// What every class module exports but the enumeration source, the clean,
// the method entry and the fill; the families below add those as the class
// has them.
#define CW_EXPORT_FAMILY_BASE(X, S) \
  CW_EXPORT_CI(X, S)                \
  CW_EXPORT_MI(X, S)                \
  CW_EXPORT_DI(X, S)                \
  CW_EXPORT_GI(X, S)                \
  CW_EXPORT_EI(X, S)                \
  CW_EXPORT_EIN(X, S)               \
  CW_EXPORT_MAKEPATH(X, S)          \
  CW_EXPORT_MAKEINST(X, S)          \
  CW_EXPORT_GET(X, S)               \
  CW_EXPORT_INSTARRAY(X, S)

#define CW_EXPORT_FAMILY_CORE(X, S) \
  CW_EXPORT_FAMILY_BASE(X, S) CW_EXPORT_ENUMALL(X, S) CW_EXPORT_CLEAN(X, S)

#define CLASS_MODULE(X, S) CW_EXPORT_FAMILY_CORE(X, S) CW_EXPORT_IM(X, S) CW_EXPORT_FILL(X, S)

// The family of a class without methods, whose invoke requests the entry
// library answers from its fallback.
#define CLASS_MODULE_WITHOUT_INVOKE(X, S) CW_EXPORT_FAMILY_CORE(X, S) CW_EXPORT_FILL(X, S)

// The family without PH_Fill_X, for a class that has no fill function or
// whose fill takes the class's own arguments (the module defines it).
#define CLASS_MODULE_WITHOUT_FILL(X, S) CW_EXPORT_FAMILY_CORE(X, S) CW_EXPORT_IM(X, S)

// The family of a class whose PH_Clean_X takes the record count as well,
// with a fill of its own (the module defines it).
#define CLASS_MODULE_COUNTED_CLEAN(X, S) \
  CW_EXPORT_FAMILY_BASE(X, S)            \
  CW_EXPORT_IM(X, S) CW_EXPORT_ENUMALL(X, S) CW_EXPORT_CLEAN_COUNTED(X, S)

// The family of a class whose PH_Enum_All_X and PH_Fill_X take the class's
// own arguments (the module defines both).
#define CLASS_MODULE_OWN_ENUMERATION(X, S) \
  CW_EXPORT_FAMILY_BASE(X, S) CW_EXPORT_IM(X, S) CW_EXPORT_CLEAN(X, S)

// The family of a class that exports no create, modify, delete or invoke
// at all (the entry library answers those from its fallback), with a fill
// of its own (written by hand in the module, with its own C signature).
#define CLASS_MODULE_READ_ONLY_OWN_FILL(X, S) \
  CW_EXPORT_GI(X, S)                          \
  CW_EXPORT_EI(X, S)                          \
  CW_EXPORT_EIN(X, S)                         \
  CW_EXPORT_MAKEPATH(X, S)                    \
  CW_EXPORT_MAKEINST(X, S)                    \
  CW_EXPORT_ENUMALL(X, S)                     \
  CW_EXPORT_CLEAN(X, S)                       \
  CW_EXPORT_GET(X, S)                         \
  CW_EXPORT_INSTARRAY(X, S)

#endif /* CLASSMODULEIMPL_H */
