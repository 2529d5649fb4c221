// CMPIInstance: an object path and properties in the order they were first
// set.  Setting a property that exists replaces its value in place; setting
// a property named like a key of the instance's path updates that key too,
// so getObjectPath stays consistent with the key properties.  After
// setPropertyFilter only the listed properties and the keys are kept, and
// setting any other property is silently ignored, as the standard asks.

#include <algorithm>

#include "bmc/text.h"
#include "objects.h"

namespace om::detail {

namespace {

// Implements the instance function table on top of the heap registry. Entry points turn the
// caller's pointer into a live InstanceObj through this lookup and answer with an invalid handle
// when there is none. The object holds its own copy of the path, its properties and an optional
// filter, and the setters keep these three in step. Copies get a header of their own and become
// usable by callers once they are registered with the heap.
InstanceObj* instance_of(const CMPIInstance* inst) { return Heap::get().find<InstanceObj>(inst); }

bool filtered_out(const InstanceObj& self, std::string_view name) {
  // No filter lets every name through, while an empty one rejects every name.
  if (!self.filter) return false;
  return std::none_of(self.filter->begin(), self.filter->end(), [&](const std::string& kept) {
    return bmc::equal_ignoring_case(kept, name);
  });
}

CMPIData get_property(const CMPIInstance* inst, const char* name, CMPIStatus* rc) {
  InstanceObj* self = instance_of(inst);
  if (!self) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return missing_data();
  }
  // A null name is reported as a missing property, not as a bad parameter.
  const CMPIData* found = name ? self->properties.find(name) : nullptr;
  set_rc(rc, found ? CMPI_RC_OK : CMPI_RC_ERR_NO_SUCH_PROPERTY);
  return found ? *found : missing_data();
}

CMPIData get_property_at(const CMPIInstance* inst, CMPICount index, CMPIString** name,
                         CMPIStatus* rc) {
  return guard(rc, missing_data(), [&] {
    // Cleared before the checks, so a failed call leaves the caller a null name and not an old
    // pointer.
    if (name) *name = nullptr;
    InstanceObj* self = instance_of(inst);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return missing_data();
    }
    if (index >= self->properties.size()) {
      set_rc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return missing_data();
    }
    if (name) *name = new_string(std::optional<std::string_view>(self->properties.name_at(index)));
    set_rc(rc, CMPI_RC_OK);
    return self->properties.data_at(index);
  });
}

CMPICount get_property_count(const CMPIInstance* inst, CMPIStatus* rc) {
  InstanceObj* self = instance_of(inst);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? static_cast<CMPICount>(self->properties.size()) : 0;
}

CMPIStatus set_property(const CMPIInstance* inst, const char* name, const CMPIValue* value,
                        CMPIType type) {
  return guard_status([&] {
    InstanceObj* self = instance_of(inst);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (!name || !*name) return status_of(CMPI_RC_ERR_INVALID_PARAMETER);
    // Decided before the value is looked at, so a filtered property answers OK even if its value
    // or type would be refused.
    if (filtered_out(*self, name)) return status_of(CMPI_RC_OK);
    CMPIrc rc = self->properties.set(name, value, type);
    // The key follows only after the property has accepted the value, so a rejected value leaves
    // the path as it was. A name that is not already a key never becomes one here.
    if (rc == CMPI_RC_OK && self->path->keys.find(name))
      rc = self->path->keys.set(name, value, type, CMPI_keyValue);
    return status_of(rc);
  });
}

CMPIObjectPath* get_object_path(const CMPIInstance* inst, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIObjectPath*>(nullptr), [&]() -> CMPIObjectPath* {
    InstanceObj* self = instance_of(inst);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    set_rc(rc, CMPI_RC_OK);
    // The caller gets a copy in its current scope; changes to it do not reach the instance.
    return static_cast<ObjectPathObj*>(duplicate_as(*self->path, Owner::kScope))->cmpi();
  });
}

CMPIStatus set_property_filter(CMPIInstance* inst, const char** properties, const char** keys) {
  return guard_status([&] {
    InstanceObj* self = instance_of(inst);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    if (!properties) {
      // Lifts the filter for later calls, but properties erased by an earlier filter do not come
      // back.
      self->filter.reset();
      return status_of(CMPI_RC_OK);
    }
    // Owned strings, since the caller's arrays need not outlive the call. Properties {A}, keys {B}
    // and a path with key C keep A, B and C; an empty list with null keys keeps just C.
    std::vector<std::string> kept;
    for (const char** p = properties; *p; ++p) kept.emplace_back(*p);
    for (const char** k = keys; k && *k; ++k) kept.emplace_back(*k);
    for (std::size_t i = 0; i < self->path->keys.size(); ++i)
      kept.push_back(self->path->keys.name_at(i));
    // Must come before the move on the next line, which empties kept.
    self->properties.erase_if_not(kept);
    self->filter = std::move(kept);
    return status_of(CMPI_RC_OK);
  });
}

CMPIStatus set_object_path(CMPIInstance* inst, const CMPIObjectPath* op) {
  return guard_status([&] {
    InstanceObj* self = instance_of(inst);
    auto* path = Heap::get().find<ObjectPathObj>(op);
    if (!self || !path) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    // Replaces the path alone; properties named like its keys keep their values.
    self->path = std::make_unique<ObjectPathObj>(*path);
    return status_of(CMPI_RC_OK);
  });
}

}  // namespace

// Filled by position, so the entries must stay in the order in which CMPIInstanceFT declares its
// members.
const CMPIInstanceFT kInstanceFT = {
    CMPICurrentVersion,
    [](CMPIInstance* i) { return release_entry<InstanceObj>(i); },
    [](const CMPIInstance* i, CMPIStatus* rc) { return clone_entry<InstanceObj>(i, rc); },
    get_property,
    get_property_at,
    get_property_count,
    set_property,
    get_object_path,
    set_property_filter,
    set_object_path,
    // The origin is class-schema information the stand-in does not keep.
    [](const CMPIInstance* i, const char* name, const CMPIValue* value, CMPIType type,
       const char*) { return set_property(i, name, value, type); },
};

InstanceObj::InstanceObj(const ObjectPathObj& path)
    : Encapsulated(&kInstanceFT), path(std::make_unique<ObjectPathObj>(path)) {}

// Passes the table to the base again, so the copy acquires its own header cell and does not share
// the original's. The path is cloned because each instance owns its path.
InstanceObj::InstanceObj(const InstanceObj& other)
    : Encapsulated(&kInstanceFT),
      path(std::make_unique<ObjectPathObj>(*other.path)),
      properties(other.properties),
      filter(other.filter) {}

std::unique_ptr<Object> InstanceObj::duplicate() const {
  return std::make_unique<InstanceObj>(*this);
}

CMPIInstance* new_instance(const ObjectPathObj& path) {
  return make_scoped<InstanceObj>(path)->cmpi();
}

}  // namespace om::detail
