// om::Recorder: a result whose sink keeps copies of everything returned.

#include "om/recorder.h"

#include <mutex>

#include "result.h"

namespace om {

using detail::Heap;
using detail::Owner;

// Records what a provider returns through a CMPIResult so that a caller can inspect it afterwards.
// State is itself the sink of its lent result: a call on the pointer from result() ends in one of
// the on_ methods, which copies the argument and appends the copy under the mutex. The accessors
// lock the same mutex and return new vectors, but the pointers in them still refer to the copies
// State owns, so they dangle after clear() or once the Recorder is gone.
struct Recorder::State final : detail::ResultSink {
  mutable std::mutex mutex;
  std::vector<detail::InstanceObj*> instances;
  std::vector<detail::ObjectPathObj*> paths;
  std::vector<CMPIData> data;
  std::vector<detail::ErrorObj*> errors;
  int done = 0;
  // The sink pointer is this State's own address, so a State must stay where it was built;
  // Recorder holds it through a unique_ptr.
  detail::LentResult result{this};

  // Duplicates before taking the lock, so the mutex covers just the list change.
  template <class T>
  CMPIrc keep(std::vector<T*>& list, const T& object) {
    auto* copy = static_cast<T*>(detail::duplicate_as(object, Owner::kContainer));
    std::lock_guard lock(mutex);
    list.push_back(copy);
    return CMPI_RC_OK;
  }
  CMPIrc on_instance(const detail::InstanceObj& i) override { return keep(instances, i); }
  CMPIrc on_path(const detail::ObjectPathObj& p) override { return keep(paths, p); }
  CMPIrc on_error(const detail::ErrorObj& e) override { return keep(errors, e); }
  CMPIrc on_data(const CMPIValue* value, CMPIType type) override {
    CMPIData copy;
    // A value that cannot be stored is not recorded, and its code goes back to the provider.
    CMPIrc rc = detail::store_value(value, type, &copy);
    if (rc != CMPI_RC_OK) return rc;
    std::lock_guard lock(mutex);
    data.push_back(copy);
    return CMPI_RC_OK;
  }
  CMPIrc on_done() override {
    std::lock_guard lock(mutex);
    ++done;
    return CMPI_RC_OK;
  }
  void clear() {
    std::lock_guard lock(mutex);
    for (auto* i : instances) Heap::get().destroy(i);
    for (auto* p : paths) Heap::get().destroy(p);
    for (auto* e : errors) Heap::get().destroy(e);
    for (CMPIData& d : data) detail::drop_data(d);
    instances.clear();
    paths.clear();
    errors.clear();
    data.clear();
    done = 0;
  }
  // The destructor body runs before the members are destroyed, so the mutex and lists are still
  // usable here.
  ~State() override { clear(); }
};

Recorder::Recorder() : state_(std::make_unique<State>()) {}
Recorder::~Recorder() = default;

const CMPIResult* Recorder::result() const { return state_->result.get(); }

std::vector<const CMPIInstance*> Recorder::instances() const {
  std::lock_guard lock(state_->mutex);
  std::vector<const CMPIInstance*> out;
  for (auto* i : state_->instances) out.push_back(i->cmpi());
  return out;
}

std::vector<const CMPIObjectPath*> Recorder::paths() const {
  std::lock_guard lock(state_->mutex);
  std::vector<const CMPIObjectPath*> out;
  for (auto* p : state_->paths) out.push_back(p->cmpi());
  return out;
}

// Copies the CMPIData structs alone; pointers inside them still refer to values that clear()
// drops.
std::vector<CMPIData> Recorder::data() const {
  std::lock_guard lock(state_->mutex);
  return state_->data;
}

std::vector<const CMPIError*> Recorder::errors() const {
  std::lock_guard lock(state_->mutex);
  std::vector<const CMPIError*> out;
  for (auto* e : state_->errors) out.push_back(e->cmpi());
  return out;
}

int Recorder::done_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

void Recorder::clear() { state_->clear(); }

}  // namespace om
