// CIM_AdminDomain: the one fixed domain of the CLP's management access
// points, "MAP".

#include "AccessCommon.h"

namespace {

// Name and CreationClassName identify the instance and come from set_keys; ElementName is the one
// property outside the keys and comes from fill.
struct AdminDomainRecord {
  char Name[256];
  char ElementName[64];
  char CreationClassName[256];
};
using R = AdminDomainRecord;

// The index is ignored because the table below asks for a single record, so both keys are
// constants.
void set_keys(R &r, int) {
  cw::copy_text(r.Name, "MAP");
  cw::copy_text(r.CreationClassName, "CIM_AdminDomain");
}

// Reads nothing from its source argument, since the text is fixed.
void fill(R *r, const void *) { cw::copy_text(r->ElementName, "SM CLP Admin Domain"); }

constexpr cw::Key<R> kKeys[] = {cw::key<&R::Name>("Name"),
                                cw::key<&R::CreationClassName>("CreationClassName")};

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kAdminDomain{
    .cim_class = "CIM_AdminDomain",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_keys, fill>, .fill = fill},
};

}  // namespace

CLASS_MODULE(AdminDomain, kAdminDomain)
