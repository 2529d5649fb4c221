// CIM_ConcreteCollection: the collections of the store's
// concrete_collection records.
//
// Departures from the family: the builders take no context (RoleRecords.h)
// and there is no fill function (the ElementName is copied with the key).
// A get reads the store by InstanceID.  Enumerations fail with "Failed to
// Enumerate Instances".

#include <cstring>

#include "RoleRecords.h"

namespace {

using R = ConcreteCollectionRecord;

void set_keys(R &r, const concrete_collection &row) {
  cw::copy_text(r.InstanceID, row.instance_id);
}

int fill(R *r, const concrete_collection *row) {
  cw::copy_text(r->ElementName, row->element_name);
  return 0;
}

int get(R **out, CMPIString **keys) {
  const char *id = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  cw::Store store;
  concrete_collection *row = nullptr;
  if (!out || !id || !store.open() || db_get_concrete_collection(store.get(), id, &row) != 0)
    return -1;
  std::unique_ptr<concrete_collection, decltype(&std::free)> owned(row, &std::free);
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  set_keys(*r, *row);
  fill(r, row);
  if (std::strcmp(r->InstanceID, id) != 0) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};
constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kConcreteCollection{
    .cim_class = "CIM_ConcreteCollection",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::store_rows<R, concrete_collection,
                                                db_get_all_concrete_collection, set_keys, fill>},
    .overrides = {.get = get},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

ACCOUNTS_ROLE_FAMILY(ConcreteCollection, kConcreteCollection)
CW_EXPORT_CLEAN(ConcreteCollection, kConcreteCollection)
CW_EXPORT_GET(ConcreteCollection, kConcreteCollection)
