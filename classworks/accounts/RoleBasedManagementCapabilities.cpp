// CIM_RoleBasedManagementCapabilities: what each role-based authorization
// service supports, from the store's RBMcapabilities records.
//
// Departures from the family: the builders take no context (RoleRecords.h);
// the records own their ActivityQualifiersSupported texts, so the clean
// function takes the record count; the fill takes the store row.  A get
// reads the store by InstanceID, and only for an InstanceID that contains
// "Role Based Management Capabilities".  Empty lists leave their property
// out.  Enumerations fail with "Failed to Enumerate Instances".

#include <cstring>

#include "RoleRecords.h"

namespace {

using R = RoleBasedManagementCapabilitiesRecord;

constexpr std::size_t kQualifiers = sizeof(R::ActivityQualifiersSupported) / sizeof(char *);

void set_keys(R &r, const RBMcapabilities &row) { cw::copy_text(r.InstanceID, row.instance_id); }

// Frees the records' ActivityQualifiersSupported texts, then the array.
void release(R **records, int count) {
  if (!records || !*records) return;
  for (int i = 0; i < count; ++i)
    accounts::free_texts((*records)[i].ActivityQualifiersSupported, kQualifiers);
  std::free(*records);
  *records = nullptr;
}

int get(R **out, CMPIString **keys) {
  const char *id = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!out || !id || !std::strstr(id, "Role Based Management Capabilities")) return -1;
  cw::Store store;
  RBMcapabilities row{};
  if (!store.open() || db_get_RBMcapabilities(store.get(), id, &row) != 0) return -1;
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  set_keys(*r, row);
  if (PH_Fill_RoleBasedManagementCapabilities(r, &row) != 0) {
    PH_Clean_RoleBasedManagementCapabilities(&r, 1);
    return -1;
  }
  *out = r;
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::SharedPrivilegeSupported>("SharedPrivilegeSupported"),
    cw::uint16_list<&R::ActivitiesSupported>("ActivitiesSupported"),
    cw::custom<R, accounts::publish_texts<kQualifiers, R, &R::ActivityQualifiersSupported>>(
        "ActivityQualifiersSupported"),
    cw::uint16_list<&R::QualifierFormatsSupported>("QualifierFormatsSupported"),
    cw::uint16_list<&R::SupportedMethods>("SupportedMethods"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kRoleBasedManagementCapabilities{
    .cim_class = "CIM_RoleBasedManagementCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::store_rows<R, RBMcapabilities, db_get_all_RBMcapabilities,
                                                set_keys, PH_Fill_RoleBasedManagementCapabilities>,
                .release = release},
    .overrides = {.get = get},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

ACCOUNTS_ROLE_FAMILY(RoleBasedManagementCapabilities, kRoleBasedManagementCapabilities)
CW_EXPORT_CLEAN_COUNTED(RoleBasedManagementCapabilities, kRoleBasedManagementCapabilities)
CW_EXPORT_GET(RoleBasedManagementCapabilities, kRoleBasedManagementCapabilities)

int PH_Fill_RoleBasedManagementCapabilities(RoleBasedManagementCapabilitiesRecord *r,
                                            const RBMcapabilities *row) {
  if (!r || !row) return -1;
  r->SharedPrivilegeSupported = static_cast<uint8_t>(row->shared_privilege_supported & 0xFF);
  cw::set_list(r->SupportedMethods, row->supported_methods);
  cw::set_list(r->ActivitiesSupported, row->activities_supported);
  cw::set_list(r->QualifierFormatsSupported, row->qualifier_formats_supported);
  cw::copy_text(r->ElementName, row->element_name);
  accounts::free_texts(r->ActivityQualifiersSupported, kQualifiers);
  return accounts::set_texts(r->ActivityQualifiersSupported, kQualifiers,
                             row->activity_qualifiers_supported)
             ? 0
             : -1;
}
