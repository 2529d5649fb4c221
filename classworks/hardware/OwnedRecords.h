// Enumerations of classes whose records own allocations (the sensors'
// PossibleStates texts, the asset elements' VendorCompatibilityStrings), so
// their arrays must be freed with a clean function that knows the record
// count.  These replace the framework's enumerate, enumerate-names and
// instance-array operations for such classes; the framework's own clean,
// which sees one record at a time, is given the one-record form.
//
// Skip: records that enumerations and instance arrays pass over (the
// sensors whose reading failed); enumerations of names never skip.

#ifndef HARDWARE_OWNEDRECORDS_H
#define HARDWARE_OWNEDRECORDS_H

#include "ClassModule.h"

namespace hw {

template <class R>
bool never(const R &) {
  return false;
}

template <const auto &S, auto Clean,
          auto Skip = never<typename std::remove_cvref_t<decltype(S)>::Record>>
struct OwnedRecords {
  using R = typename std::remove_cvref_t<decltype(S)>::Record;
  using F = cw::Family<S>;

  // The framework's clean of one record (after a get).
  static void clean_one(R **record) { Clean(record, 1); }

  static void enumerate(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                        const char **properties, const CMPIResult *result, CMPIStatus *st) {
    CMPIStatus local{CMPI_RC_OK, nullptr};
    if (!st) st = &local;
    R *records = nullptr;
    int count = 0;
    if (F::enumerate_all(&records, &count, 0) != 0) {
      cw::set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_failed);
      count = 0;
    } else {
      for (int i = 0; i < count; ++i) {
        if (Skip(records[i])) continue;
        CMPIInstance *inst = F::make_instance(b, ctx, op, properties, &records[i], st);
        if (!inst || !result) {
          cw::set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_failed);
          break;
        }
        result->ft->returnInstance(result, inst);
      }
    }
    Clean(&records, count);
  }

  static void enumerate_names(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                              const CMPIResult *result, CMPIStatus *st) {
    CMPIStatus local{CMPI_RC_OK, nullptr};
    if (!st) st = &local;
    R *records = nullptr;
    int count = 0;
    if (F::enumerate_all(&records, &count, 1) != 0) {
      cw::set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_names_failed);
      count = 0;
    } else {
      for (int i = 0; i < count; ++i) {
        CMPIObjectPath *path = F::make_path(b, ctx, op, &records[i], st);
        if (!path || !result) {
          cw::set_status(b, st, CMPI_RC_ERR_FAILED, S.messages.enumerate_names_failed);
          break;
        }
        result->ft->returnObjectPath(result, path);
      }
    }
    Clean(&records, count);
  }

  // One slot per record; a skipped record leaves its slot unset.
  static CMPIArray *instance_array(const CMPIObjectPath *op, const CMPIBroker *b,
                                   const CMPIContext *ctx, const char **properties) {
    if (!b) return nullptr;
    R *records = nullptr;
    int count = 0;
    if (F::enumerate_all(&records, &count, 0) != 0) return nullptr;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIArray *array = b->eft->newArray(b, static_cast<CMPICount>(count), CMPI_instance, &rc);
    if (rc.rc != CMPI_RC_OK) array = nullptr;
    for (int i = 0; array && i < count; ++i) {
      if (Skip(records[i])) continue;
      CMPIStatus st{CMPI_RC_OK, nullptr};
      CMPIInstance *inst = F::make_instance(b, ctx, op, properties, &records[i], &st);
      if (!inst || st.rc != CMPI_RC_OK) {
        cw::release(array);
        array = nullptr;
        break;
      }
      array->ft->setElementAt(array, static_cast<CMPICount>(i),
                              reinterpret_cast<const CMPIValue *>(&inst), CMPI_instance);
    }
    Clean(&records, count);
    return array;
  }
};

}  // namespace hw

#endif  // HARDWARE_OWNEDRECORDS_H
