// CMPIContext: request entries by name (CMPIPrincipal, CMPIInvocationFlags,
// CMPIInitNameSpace, ...); adding an existing name replaces its value.

#include "objects.h"

namespace om::detail {

namespace {

// Answers null for a handle that the heap does not know as a context; every entry below tests for
// that before using the object.
ContextObj* context_of(const CMPIContext* ctx) { return Heap::get().find<ContextObj>(ctx); }

CMPIData get_entry(const CMPIContext* ctx, const char* name, CMPIStatus* rc) {
  ContextObj* self = context_of(ctx);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  // A null name is not searched for and counts as not found, giving ERR_NO_SUCH_PROPERTY.
  const CMPIData* found = name ? self->entries.find(name) : nullptr;
  set_rc(rc, found ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  // Only the CMPIData struct is copied, so a string or object in it is still the one the entry
  // holds.
  return found ? *found : missing_data();
}

CMPIData get_entry_at(const CMPIContext* ctx, CMPICount index, CMPIString** name, CMPIStatus* rc) {
  return guard(rc, missing_data(), [&] {
    // Cleared before any check, so that a failed call cannot leave an old pointer in the caller's
    // variable.
    if (name) *name = nullptr;
    ContextObj* self = context_of(ctx);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return missing_data();
    }
    // Positions count from 0: with three entries, 0 to 2 are valid and 3 gives
    // ERR_NO_SUCH_PROPERTY.
    if (index >= self->entries.size()) {
      set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return missing_data();
    }
    if (name) *name = new_string(std::optional<std::string_view>(self->entries.name_at(index)));
    set_rc(rc, CMPI_RC_OK);
    return self->entries.data_at(index);
  });
}

CMPICount get_entry_count(const CMPIContext* ctx, CMPIStatus* rc) {
  ContextObj* self = context_of(ctx);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  // An empty context and a bad handle both give 0; only rc tells them apart.
  return self ? static_cast<CMPICount>(self->entries.size()) : 0;
}

CMPIStatus add_entry(const CMPIContext* ctx, const char* name, const CMPIValue* value,
                     CMPIType type) {
  return guard_status([&] {
    ContextObj* self = context_of(ctx);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (!name || !*name) return status_of(CMPI_RC_ERR_INVALID_PARAMETER);
    // The handle is const in the signature, yet the entry is changed through the non-const object
    // that the lookup returned.
    return status_of(self->entries.set(name, value, type));
  });
}

}  // namespace

// Filled by position, so the order has to follow the members of CMPIContextFT.
const CMPIContextFT kContextFT = {
    CMPICurrentVersion,
    [](CMPIContext* c) { return release_entry<ContextObj>(c); },
    [](const CMPIContext* c, CMPIStatus* rc) { return clone_entry<ContextObj>(c, rc); },
    get_entry,
    get_entry_at,
    get_entry_count,
    add_entry,
};

std::unique_ptr<Object> ContextObj::duplicate() const {
  return std::make_unique<ContextObj>(*this);
}

CMPIContext* new_context_object() { return make_scoped<ContextObj>()->cmpi(); }

}  // namespace om::detail
