// CIM_IndicationServiceSettingData: one built-in instance with the
// indication service's default settings.  The retry interval is published
// as the class declares it, uint32 seconds.

#include "Indications.h"

namespace {

using R = IndicationServiceSettingDataRecord;

// Ignores its int argument, so every call writes the same InstanceID. That fits the single record
// asked of built_in below; a second record would need a key of its own.
void set_key(R &r, int) { cw::copy_text(r.InstanceID, "IndicationServiceSettingData1"); }

// Writes constants only and leaves InstanceID to set_key, which lets one function serve both as
// the filler of the enumeration and as the .fill hook. r must point to a record, while the second
// argument is ignored.
void fill_setting_data(R *r, const void *) {
  r->FilterCreationEnabled = 1;
  r->DeliveryRetryAttempts = 3;
  r->DeliveryRetryInterval = 3;
  r->SubscriptionRemovalAction = 4;
  r->SubscriptionRemovalTimeInterval = 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::FilterCreationEnabled>("FilterCreationEnabled"),
    cw::uint16<&R::DeliveryRetryAttempts>("DeliveryRetryAttempts"),
    cw::uint32<&R::DeliveryRetryInterval>("DeliveryRetryInterval"),
    cw::uint16<&R::SubscriptionRemovalAction>("SubscriptionRemovalAction"),
    cw::uint32<&R::SubscriptionRemovalTimeInterval>("SubscriptionRemovalTimeInterval"),
};

// Both record sources share fill_setting_data, so a changed default reaches each of them.
constexpr cw::ClassSpec<R> kIndicationServiceSettingData{
    .cim_class = "CIM_IndicationServiceSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_key, fill_setting_data>,
                .fill = fill_setting_data},
};

}  // namespace

CLASS_MODULE(IndicationServiceSettingData, kIndicationServiceSettingData)
