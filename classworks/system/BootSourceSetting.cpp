// CIM_BootSourceSetting: the sources a system can boot from, one instance
// per store row (kind boot_source_setting): the host's boot devices and the
// BMC's firmware images (whose StructuredBootString ends in ":<image>").
// A get reads the row by its InstanceID and matches it exactly.
// FailThroughSupported is the low 16 bits of the stored number.

#include "Boot.h"

namespace {

using R = BootSourceSettingRecord;
using Row = boot_source_setting;

void set_keys(R &r, const Row &row) { cw::copy_text(r.InstanceID, row.instance_id); }

void fill(R *r, const void *source) {
  const auto *row = static_cast<const Row *>(source);
  if (!r || !row) return;
  cw::copy_text(r->ElementName, row->element_name);
  cw::copy_text(r->BootString, row->boot_string);
  cw::copy_text(r->BIOSBootString, row->bios_boot_string);
  cw::copy_text(r->StructuredBootString, row->structured_boot_string);
  r->FailThroughSupported = static_cast<uint16_t>(row->fail_through_supported);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::BootString>("BootString"),
    cw::text<&R::BIOSBootString>("BIOSBootString"),
    cw::text<&R::StructuredBootString>("StructuredBootString"),
    cw::uint16<&R::FailThroughSupported>("FailThroughSupported"),
};

constexpr cw::ClassSpec<R> kBootSourceSetting{
    .cim_class = "CIM_BootSourceSetting",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all =
                    cw::store_rows<R, Row, db_get_all_boot_source_setting, set_keys, fill>,
                .fill = fill},
    .overrides = {.get = boot::keyed_row<R, Row, db_get_boot_source_setting, set_keys, fill>},
};

}  // namespace

CLASS_MODULE(BootSourceSetting, kBootSourceSetting)
