// CIM_Privilege: the privileges of the store's privilege records.  The
// role-based authorization service takes the privilege whose InstanceID is
// a role's name as that role's privilege.
//
// Departures from the family: the builders take no context (RoleRecords.h);
// the records own their ActivityQualifiers texts, so PH_Clean_Privilege
// takes the record count; PH_Fill_Privilege takes the store row;
// PH_Get_Privilege looks a privilege up by its InstanceID with a keyed
// store read.  An empty Activities, ActivityQualifiers or QualifierFormats
// list leaves its property out.  Enumerations fail with "Failed to
// Enumerate Instances".

#include <cstring>

#include "RoleRecords.h"

namespace {

using R = PrivilegeRecord;

constexpr std::size_t kQualifiers = sizeof(R::ActivityQualifiers) / sizeof(char *);

void set_keys(R &r, const privilege &row) { cw::copy_text(r.InstanceID, row.instance_id); }

// Frees the records' ActivityQualifiers texts, then the array.
void release(R **records, int count) {
  if (!records || !*records) return;
  for (int i = 0; i < count; ++i)
    accounts::free_texts((*records)[i].ActivityQualifiers, kQualifiers);
  std::free(*records);
  *records = nullptr;
}

int get(R **out, CMPIString **keys) {
  const char *id = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  return PH_Get_Privilege(out, id);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::PrivilegeGranted>("PrivilegeGranted"),
    cw::uint16_list<&R::Activities>("Activities"),
    cw::custom<R, accounts::publish_texts<kQualifiers, R, &R::ActivityQualifiers>>(
        "ActivityQualifiers"),
    cw::uint16_list<&R::QualifierFormats>("QualifierFormats"),
    cw::boolean<&R::RepresentsAuthorizationRights>("RepresentsAuthorizationRights"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kPrivilege{
    .cim_class = "CIM_Privilege",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all =
                    cw::store_rows<R, privilege, db_get_all_privilege, set_keys, PH_Fill_Privilege>,
                .release = release},
    .overrides = {.get = get},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

ACCOUNTS_ROLE_FAMILY(Privilege, kPrivilege)
CW_EXPORT_CLEAN_COUNTED(Privilege, kPrivilege)

int PH_Fill_Privilege(PrivilegeRecord *r, const privilege *row) {
  if (!r || !row) return -1;
  r->PrivilegeGranted = static_cast<uint8_t>(row->privilege_granted & 0xFF);
  r->RepresentsAuthorizationRights =
      static_cast<uint8_t>(row->represents_authorization_rights & 0xFF);
  cw::set_list(r->Activities, row->activities);
  cw::set_list(r->QualifierFormats, row->qualifier_formats);
  cw::copy_text(r->ElementName, row->element_name);
  accounts::free_texts(r->ActivityQualifiers, kQualifiers);
  return accounts::set_texts(r->ActivityQualifiers, kQualifiers, row->activity_qualifiers) ? 0 : -1;
}

int PH_Get_Privilege(PrivilegeRecord **out, const char *instance_id) {
  if (!out || !instance_id) return -1;
  return cw::guarded(
      [&] {
        cw::Store store;
        privilege row{};
        if (!store.open() || db_get_privilege(store.get(), instance_id, &row) == 1) return -1;
        auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
        if (!r) return -1;
        set_keys(*r, row);
        // A stored InstanceID longer than the record's 63 characters no
        // longer matches what was asked for.
        if (PH_Fill_Privilege(r, &row) != 0 ||
            std::strncmp(r->InstanceID, instance_id, sizeof r->InstanceID) != 0) {
          PH_Clean_Privilege(&r, 1);
          return -1;
        }
        *out = r;
        return 0;
      },
      [] { return -1; });
}
