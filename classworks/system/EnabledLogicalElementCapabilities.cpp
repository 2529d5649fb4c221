// CIM_EnabledLogicalElementCapabilities: per kind of managed element, the
// states a client may request and whether its ElementName may be edited,
// one instance per store row (kind elec).
//
// How it departs from the family: MaxElementNameLen is published only when
// the ElementName may be edited; RequestedStatesSupported is published
// whenever asked for, as a null array when the list is empty; a failed
// enumeration answers "Failed to Enumerate Instances".

#include "ClassModule.h"

namespace {

struct EnabledLogicalElementCapabilitiesRecord {
  char InstanceID[128];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  int32_t RequestedStatesSupported[16];
  char ElementName[128];
};
using R = EnabledLogicalElementCapabilitiesRecord;
using Row = elec;

void set_keys(R &r, const Row &row) {
  cw::copy_text(r.InstanceID, row.instance_id);
  cw::clear_list(r.RequestedStatesSupported);
}

void fill(R *r, const void *source) {
  const auto *row = static_cast<const Row *>(source);
  if (!row) return;
  cw::set_list(r->RequestedStatesSupported, row->requested_states_supported);
  r->ElementNameEditSupported = static_cast<uint8_t>(row->element_name_edit_supported & 0xFF);
  cw::copy_text(r->ElementName, row->element_name);
  r->MaxElementNameLen = static_cast<uint16_t>(row->max_element_name_len & 0xFFFF);
}

bool publish_max_length(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                        const R &r) {
  if (r.ElementNameEditSupported != 1) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.MaxElementNameLen), CMPI_uint16);
}

bool publish_states(const CMPIBroker *b, const CMPIInstance *inst, const char *name, const R &r) {
  CMPIValue v;
  v.array = cw::uint16_array(b, cw::list_values(r.RequestedStatesSupported));  // none: a null array
  return cw::set_value(inst, name, v, CMPI_uint16A);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::custom<R, publish_max_length>("MaxElementNameLen"),
    cw::custom<R, publish_states>("RequestedStatesSupported"),
};

constexpr cw::ClassSpec<R> kEnabledLogicalElementCapabilities{
    .cim_class = "CIM_EnabledLogicalElementCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::store_rows<R, Row, db_get_all_elec, set_keys, fill>,
                .fill = fill},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

CLASS_MODULE(EnabledLogicalElementCapabilities, kEnabledLogicalElementCapabilities)
