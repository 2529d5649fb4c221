// The CMPIResult function table: checks what the provider hands over and
// passes it to the result's sink.

#include "result.h"

namespace om::detail {

namespace {

// Connects the C function table that providers call to the C++ sink behind a result. Each entry
// looks its handle up in the Heap, answers CMPI_RC_ERR_INVALID_HANDLE if that finds nothing, and
// otherwise passes the call to the sink and returns its code as a status. EnumerationSink is one
// such sink and appends what arrives to an enumeration.
ResultObj* result_of(const CMPIResult* rslt) { return Heap::get().find<ResultObj>(rslt); }

// Looks up both the result and the object as its expected type T before the sink runs, so a sink
// can take its argument by reference without checking it.
template <class T, class F>
CMPIStatus forward_object(const CMPIResult* rslt, const void* object, F&& deliver) {
  return guard_status([&] {
    ResultObj* self = result_of(rslt);
    T* item = Heap::get().find<T>(object);
    if (!self || !item) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    return status_of(deliver(*self->sink, *item));
  });
}

}  // namespace

// The entries are matched to CMPIResultFT by position, so their order must follow that struct.
const CMPIResultFT kResultFT = {
    CMPICurrentVersion,
    [](CMPIResult* r) { return release_entry<ResultObj>(r); },
    [](const CMPIResult* r, CMPIStatus* rc) -> CMPIResult* {
      // Clone returns null either way; the code tells an unsupported operation from a bad handle.
      set_rc(rc, result_of(r) ? CMPI_RC_ERR_NOT_SUPPORTED : CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    },
    [](const CMPIResult* r, const CMPIValue* value, CMPIType type) {
      return guard_status([&] {
        ResultObj* self = result_of(r);
        if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
        return status_of(self->sink->on_data(value, type));
      });
    },
    [](const CMPIResult* r, const CMPIInstance* inst) {
      return forward_object<InstanceObj>(
          r, inst, [](ResultSink& sink, const InstanceObj& i) { return sink.on_instance(i); });
    },
    [](const CMPIResult* r, const CMPIObjectPath* op) {
      return forward_object<ObjectPathObj>(
          r, op, [](ResultSink& sink, const ObjectPathObj& p) { return sink.on_path(p); });
    },
    [](const CMPIResult* r) {
      return guard_status([&] {
        ResultObj* self = result_of(r);
        return status_of(self ? self->sink->on_done() : CMPI_RC_ERR_INVALID_HANDLE);
      });
    },
    [](const CMPIResult* r, const CMPIError* er) {
      return forward_object<ErrorObj>(
          r, er, [](ResultSink& sink, const ErrorObj& e) { return sink.on_error(e); });
    },
};

CMPIrc EnumerationSink::on_instance(const InstanceObj& instance) {
  CMPIValue value;
  // CMPIValue holds non-const pointers, hence the cast to wrap the object for append().
  value.inst = const_cast<InstanceObj&>(instance).cmpi();
  return target_->append(&value, CMPI_instance);
}

CMPIrc EnumerationSink::on_path(const ObjectPathObj& path) {
  CMPIValue value;
  value.ref = const_cast<ObjectPathObj&>(path).cmpi();
  return target_->append(&value, CMPI_ref);
}

}  // namespace om::detail
