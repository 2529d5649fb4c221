// CIM_RecordLogCapabilities: the one built-in description of what the SEL
// record log supports: system event records (type 2), no renaming, no state
// changes.

#include "ElementCapabilities.h"
#include "LogRecords.h"

namespace {

using R = RecordLogCapabilitiesRecord;

// The index is ignored, so each record would get the same key; this holds only while the built_in
// count below stays at 1.
void set_keys(R &r, int) { cw::copy_text(r.InstanceID, "RecordLogCapabilities1"); }

// Adapts the exported fill to the signature built_in takes; the second argument goes unused
// because every value is a constant.
void fill(R *r, const void *) { PH_Fill_RecordLogCapabilities(r); }

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kOwn[] = {
    cw::uint16_list<&R::SupportedRecordTypes>("SupportedRecordTypes"),
};
constexpr auto kProperties = hw::capabilities_properties<R>(kOwn);

constexpr cw::ClassSpec<R> kRecordLogCapabilities{
    .cim_class = "CIM_RecordLogCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_keys, fill>},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(RecordLogCapabilities, kRecordLogCapabilities)

void PH_Fill_RecordLogCapabilities(RecordLogCapabilitiesRecord *r) {
  if (!r) return;
  cw::copy_text(r->ElementName, "RecordLog Capabilities");
  r->ElementNameEditSupported = 0;
  r->MaxElementNameLen = 0;
  // Cleared and given no entries afterwards, unlike SupportedRecordTypes below, whose text "2" is
  // parsed into one numeric entry, 2.
  cw::clear_list(r->RequestedStatesSupported);
  cw::set_list(r->SupportedRecordTypes, "2");
}
