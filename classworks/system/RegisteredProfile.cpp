// CIM_RegisteredProfile: the management profiles the BMC implements, one
// instance per store row (kind regprofile).  AdvertiseTypes is kept as a
// comma list of decimal values and AdvertiseTypeDescriptions as a comma
// list of texts (blanks after a comma dropped); at most four types and
// three descriptions (the text list ends with a NULL) are published.  The
// description texts belong to the record and are freed by its clean
// function, which takes the record count.

#include <cstdlib>

#include "ClassModule.h"

struct RegisteredProfileRecord {
  char InstanceID[256];
  uint16_t RegisteredOrganization;
  char RegisteredName[256];
  char OtherRegisteredOrganization[256];
  char RegisteredVersion[256];
  int32_t AdvertiseTypes[4];
  char *AdvertiseTypeDescriptions[4];
};

BMC_API int PH_Fill_RegisteredProfile(RegisteredProfileRecord *record, const regprofile *row);

namespace {

using R = RegisteredProfileRecord;
using Row = regprofile;

void set_keys(R &r, const Row &row) {
  cw::copy_text(r.InstanceID, row.instance_id);
  cw::clear_list(r.AdvertiseTypes);
}

void release_profiles(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) cw::free_texts((*array)[i].AdvertiseTypeDescriptions);
  cw::free_records(array, count);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::RegisteredOrganization>("RegisteredOrganization"),
    cw::text<&R::RegisteredName>("RegisteredName"),
    cw::text<&R::OtherRegisteredOrganization>("OtherRegisteredOrganization"),
    cw::text<&R::RegisteredVersion>("RegisteredVersion"),
    cw::uint16_list<&R::AdvertiseTypes>("AdvertiseTypes"),
    cw::text_list<&R::AdvertiseTypeDescriptions>("AdvertiseTypeDescriptions"),
};

constexpr cw::ClassSpec<R> kRegisteredProfile{
    .cim_class = "CIM_RegisteredProfile",
    .keys = kKeys,
    .properties = kProperties,
    .records =
        {.enumerate_all =
             cw::store_rows<R, Row, db_get_all_regprofile, set_keys, PH_Fill_RegisteredProfile>,
         .release = release_profiles},
};

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(RegisteredProfile, kRegisteredProfile)

// 0, or -1 when memory for the description texts runs out.
int PH_Fill_RegisteredProfile(RegisteredProfileRecord *r, const regprofile *row) {
  if (!r || !row) return -1;
  r->RegisteredOrganization = static_cast<uint16_t>(row->registered_organization & 0xFFFF);
  cw::copy_text(r->RegisteredName, row->registered_name);
  cw::copy_text(r->OtherRegisteredOrganization, row->other_registered_organization);
  cw::copy_text(r->RegisteredVersion, row->registered_version);
  cw::set_list(r->AdvertiseTypes, row->advertise_types);
  cw::free_texts(r->AdvertiseTypeDescriptions);
  char **pieces = nullptr;
  uint16_t count = 0;
  if (PH_GetArrayCount(row->advertise_type_descriptions, &pieces, &count) != 0) return -1;
  std::size_t kept = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (pieces[i] && kept + 1 < std::size(r->AdvertiseTypeDescriptions))
      r->AdvertiseTypeDescriptions[kept++] = pieces[i];
    else
      std::free(pieces[i]);
  }
  std::free(pieces);
  return 0;
}
