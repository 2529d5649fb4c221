// CIM_BootServiceCapabilities: what each boot service can do, one instance
// per store row (kind boot_service_capabilities).  A get reads the row by
// its InstanceID and matches it exactly.  ElementNameEditSupported is the
// low byte of the stored number; BootConfigCapabilities holds the one
// stored value.

#include "Boot.h"

namespace {

struct BootServiceCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  uint8_t ElementNameEditSupported;
  int32_t BootConfigCapabilities[2];  // one value, -1-ended
};
using R = BootServiceCapabilitiesRecord;
using Row = boot_service_capabilities;

void set_keys(R &r, const Row &row) { cw::copy_text(r.InstanceID, row.instance_id); }

void fill(R *r, const void *source) {
  const auto *row = static_cast<const Row *>(source);
  if (!r || !row) return;
  cw::copy_text(r->ElementName, row->element_name);
  r->ElementNameEditSupported = static_cast<uint8_t>(row->element_name_edit_supported);
  r->BootConfigCapabilities[0] = row->boot_config_capabilities & 0xFFFF;
  r->BootConfigCapabilities[1] = -1;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::uint16_list<&R::BootConfigCapabilities>("BootConfigCapabilities"),
};

constexpr cw::ClassSpec<R> kBootServiceCapabilities{
    .cim_class = "CIM_BootServiceCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all =
                    cw::store_rows<R, Row, db_get_all_boot_service_capabilities, set_keys, fill>,
                .fill = fill},
    .overrides = {.get = boot::keyed_row<R, Row, db_get_boot_service_cap, set_keys, fill>},
};

}  // namespace

CLASS_MODULE(BootServiceCapabilities, kBootServiceCapabilities)
