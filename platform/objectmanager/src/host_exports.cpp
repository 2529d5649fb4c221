// The host exports: the four names providers look up in the process's
// global symbol scope.  Built into every program that hosts providers (see
// om_host_executable), never into a library, so that exactly one definition
// exists in a process.

#include "om/host_exports.h"

#include "broker_tables.h"
#include "objects.h"

const CMPIBroker *GetBroker(void) { return om::broker(); }

CMPIContext *GetContext(void) {
  try {
    auto *context = om::detail::make_scoped<om::detail::ContextObj>();
    CMPIValue flags;
    flags.uint32 = 0;
    context->entries.set(CMPIInvocationFlags, &flags, CMPI_uint32);
    return context->cmpi();
  } catch (...) {
    return nullptr;
  }
}

int vyr_get_heap(void) {
  try {
    om::detail::Heap::get().begin_tagged(om::detail::kHeapTag);
    return 1;
  } catch (...) {
    return 0;
  }
}

int vyr_release_heap(void) {
  return om::detail::Heap::get().end_tagged(om::detail::kHeapTag) ? 0 : -1;
}
