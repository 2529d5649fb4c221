// CIM_Role: the roles of the store's role records.  The CLP's roles are
// named "SM CLP ...", the IPMI privilege levels' roles "IPMI ...".
//
// Departures from the family: the builders take no context (RoleRecords.h);
// PH_Fill_Role takes the store row; PH_Get_Role looks a role up by its name
// and creation class (which must be "CIM_Role" exactly) with a keyed store
// read.  Enumerations fail with "Failed to Enumerate Instances".

#include <cstring>

#include "RoleRecords.h"

namespace {

using R = RoleRecord;

void set_keys(R &r, const role &row) {
  cw::copy_text(r.Name, row.name);
  cw::copy_text(r.CreationClassName, row.creation_class_name);
}

int fill(R *r, const role *row) {
  PH_Fill_Role(r, row);
  return 0;
}

int get(R **out, CMPIString **keys) {
  const char *name = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  const char *cls = keys[1] ? keys[1]->ft->getCharPtr(keys[1], nullptr) : nullptr;
  return PH_Get_Role(out, name, cls);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Name>("Name"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::CommonName>("CommonName"),
    cw::uint16_list<&R::RoleCharacteristics>("RoleCharacteristics"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kRole{
    .cim_class = "CIM_Role",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::store_rows<R, role, db_get_all_role, set_keys, fill>},
    .overrides = {.get = get},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

ACCOUNTS_ROLE_FAMILY(Role, kRole)
CW_EXPORT_CLEAN(Role, kRole)

void PH_Fill_Role(RoleRecord *r, const role *row) {
  if (!r || !row) return;
  cw::copy_text(r->ElementName, row->element_name);
  cw::copy_text(r->CommonName, row->common_name);
  cw::set_list(r->RoleCharacteristics, row->role_characteristics);
}

int PH_Get_Role(RoleRecord **out, const char *name, const char *class_name) {
  if (!out || !name || !class_name || std::strcmp(class_name, "CIM_Role") != 0) return -1;
  return cw::guarded(
      [&] {
        cw::Store store;
        role row{};
        if (!store.open() || db_get_role(store.get(), name, class_name, &row) != 0) return -1;
        auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
        if (!r) return -1;
        set_keys(*r, row);
        PH_Fill_Role(r, &row);
        if (std::strncmp(r->Name, name, sizeof r->Name) != 0 ||
            std::strncmp(r->CreationClassName, class_name, sizeof r->CreationClassName) != 0) {
          std::free(r);
          return -1;
        }
        *out = r;
        return 0;
      },
      [] { return -1; });
}
