// CIM_PowerManagementCapabilities: which power changes and power states each
// power management service supports, one instance per store row (kind
// power_mgt_capabilities).  The three lists are kept as comma lists of
// decimal values and published as uint16 arrays (an empty list leaves its
// property out; values beyond 7, 15 and 15 are dropped).  Its
// names-only enumeration fails with "Failed to Enumerate Instance", as the
// full one does.

#include "ClassModule.h"

namespace {

struct PowerManagementCapabilitiesRecord {
  char InstanceID[64];
  char ElementName[64];
  int32_t PowerChangeCapabilities[8];
  int32_t PowerStatesSupported[16];
  int32_t RequestedPowerStatesSupported[16];
};
using R = PowerManagementCapabilitiesRecord;
using Row = power_mgt_capabilities;

void set_keys(R &r, const Row &row) {
  cw::copy_text(r.InstanceID, row.instance_id);
  cw::clear_list(r.PowerChangeCapabilities);
  cw::clear_list(r.PowerStatesSupported);
  cw::clear_list(r.RequestedPowerStatesSupported);
}

void fill(R *r, const void *source) {
  const auto *row = static_cast<const Row *>(source);
  if (!row) return;
  cw::copy_text(r->ElementName, row->element_name);
  cw::set_list(r->PowerChangeCapabilities, row->power_change_capabilities);
  cw::set_list(r->PowerStatesSupported, row->power_states_supported);
  cw::set_list(r->RequestedPowerStatesSupported, row->requested_power_states_supported);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::PowerChangeCapabilities>("PowerChangeCapabilities"),
    cw::uint16_list<&R::PowerStatesSupported>("PowerStatesSupported"),
    cw::uint16_list<&R::RequestedPowerStatesSupported>("RequestedPowerStatesSupported"),
};

constexpr cw::ClassSpec<R> kPowerManagementCapabilities{
    .cim_class = "CIM_PowerManagementCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all =
                    cw::store_rows<R, Row, db_get_all_power_mgt_capabilities, set_keys, fill>,
                .fill = fill},
    .messages = {.enumerate_names_failed = "Failed to Enumerate Instance"},
};

}  // namespace

CLASS_MODULE(PowerManagementCapabilities, kPowerManagementCapabilities)
