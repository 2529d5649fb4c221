// The broker's memory services (CMPIBrokerMemFT).  mark and release work on
// the calling thread's current scope; cmpiMalloc and friends hand out
// blocks that the current scope frees when it ends unless cmpiFree came
// first; the free* entries are the objects' own release.

#include <cstring>

#include "broker_tables.h"
#include "objects.h"

namespace om::detail {

namespace {

CMPIGcStat* mark(const CMPIBroker*, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIGcStat*>(nullptr), [&] {
    set_rc(rc, CMPI_RC_OK);
    return static_cast<CMPIGcStat*>(Heap::get().mark());
  });
}

CMPIStatus release(const CMPIBroker*, const CMPIGcStat* gc) {
  return guard_status([&] { return status_of(Heap::get().release_to(gc)); });
}

char* str_dup(const CMPIBroker*, const char* text) {
  if (!text) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(Heap::get().alloc(size, false));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Released through the registry: the pointer may be stale.
template <class T, Kind K>
void free_object(const CMPIBroker*, T* object) {
  Heap::get().release(object, K);
}

}  // namespace

const CMPIBrokerMemFT kBrokerMemFT = {
    CMPICurrentVersion,
    mark,
    release,
    [](const CMPIBroker*, std::size_t size) { return Heap::get().alloc(size, false); },
    [](const CMPIBroker*, std::size_t count, std::size_t size) {
      // Refuse a product that overflows instead of allocating less.
      if (size && count > static_cast<std::size_t>(-1) / size) return static_cast<void*>(nullptr);
      return Heap::get().alloc(count * size, true);
    },
    [](const CMPIBroker*, void* block, std::size_t size) {
      return Heap::get().realloc(block, size);
    },
    str_dup,
    [](const CMPIBroker*, void* block) { Heap::get().free(block); },
    free_object<CMPIInstance, Kind::kInstance>,
    free_object<CMPIObjectPath, Kind::kObjectPath>,
    free_object<CMPIArgs, Kind::kArgs>,
    free_object<CMPIString, Kind::kString>,
    free_object<CMPIArray, Kind::kArray>,
    free_object<CMPIDateTime, Kind::kDateTime>,
    free_object<CMPISelectExp, Kind::kSelectExp>,
};

}  // namespace om::detail
