// CMPIArgs: method arguments by name, in the order they were first added;
// adding an existing name replaces its value.

#include "objects.h"

namespace om::detail {

namespace {

// Reads and writes the named arguments of a CMPIArgs object behind its function table. The
// accessors first look the caller's handle up in the heap, and one that is not found as an ArgsObj
// is answered with CMPI_RC_ERR_INVALID_HANDLE. The values themselves live in the object's args
// container, which keeps names and data together, so lookup by name and by index see the same
// entries.
ArgsObj* args_of(const CMPIArgs* args) { return Heap::get().find<ArgsObj>(args); }

CMPIStatus add_arg(const CMPIArgs* args, const char* name, const CMPIValue* value, CMPIType type) {
  return guard_status([&] {
    ArgsObj* self = args_of(args);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (!name || !*name) return status_of(CMPI_RC_ERR_INVALID_PARAMETER);
    return status_of(self->args.set(name, value, type));
  });
}

CMPIData get_arg(const CMPIArgs* args, const char* name, CMPIStatus* rc) {
  ArgsObj* self = args_of(args);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  // A null name ends like a name that was never added: found stays null and the code is
  // CMPI_RC_ERR_NO_SUCH_PROPERTY.
  const CMPIData* found = name ? self->args.find(name) : nullptr;
  set_rc(rc, found ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  return found ? *found : missing_data();
}

CMPIData get_arg_at(const CMPIArgs* args, CMPICount index, CMPIString** name, CMPIStatus* rc) {
  return guard(rc, missing_data(), [&] {
    // Cleared before the checks, so a call that fails on the handle or the index leaves no stale
    // pointer with the caller.
    if (name) *name = nullptr;
    ArgsObj* self = args_of(args);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return missing_data();
    }
    // Indexes start at 0: with two arguments 0 and 1 pass and 2 is refused.
    if (index >= self->args.size()) {
      set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return missing_data();
    }
    if (name) *name = new_string(std::optional<std::string_view>(self->args.name_at(index)));
    set_rc(rc, CMPI_RC_OK);
    return self->args.data_at(index);
  });
}

CMPICount get_arg_count(const CMPIArgs* args, CMPIStatus* rc) {
  ArgsObj* self = args_of(args);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  // An empty argument list also counts 0, so only rc tells it from a bad handle.
  return self ? static_cast<CMPICount>(self->args.size()) : 0;
}

}  // namespace

const CMPIArgsFT kArgsFT = {
    CMPICurrentVersion,
    [](CMPIArgs* a) { return release_entry<ArgsObj>(a); },
    [](const CMPIArgs* a, CMPIStatus* rc) { return clone_entry<ArgsObj>(a, rc); },
    add_arg,
    get_arg,
    get_arg_at,
    get_arg_count,
};

std::unique_ptr<Object> ArgsObj::duplicate() const { return std::make_unique<ArgsObj>(*this); }

}  // namespace om::detail
