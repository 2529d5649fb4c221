// CIM_IndicationServiceCapabilities: one built-in instance declaring that
// nothing of the indication service can be set by clients, with the limits
// of listener destinations and active subscriptions.

#include "Indications.h"

namespace {

using R = IndicationServiceCapabilitiesRecord;

// The index is ignored because the class has a single instance with a fixed InstanceID.
void set_key(R &r, int) { cw::copy_text(r.InstanceID, "IndicationServiceCapabilities1"); }

// Every value is a constant and the source is ignored, so the same function serves both
// enumeration and the fill hook.
void fill_capabilities(R *r, const void *) {
  cw::copy_text(r->ElementName, "Capabilities for Indication Service");
  // settable_flags in the service's modify path reads these five flags. While all are 0,
  // modify_condition returns -1 before changing the record.
  r->FilterCreationEnabledIsSettable = 0;
  r->DeliveryRetryAttemptsIsSettable = 0;
  r->DeliveryRetryIntervalIsSettable = 0;
  r->SubscriptionRemovalActionIsSettable = 0;
  r->SubscriptionRemovalTimeIntervalIsSettable = 0;
  // The two limits are only published here; nothing in this class counts destinations or
  // subscriptions.
  r->MaxListenerDestinations = 30;
  r->MaxActiveSubscriptions = 40;
  r->SubscriptionsPersisted = 1;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

// The flag names must stay the service's property name plus "IsSettable", and stay boolean,
// because settable_flags builds the names that way and treats other types as false.
constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::FilterCreationEnabledIsSettable>("FilterCreationEnabledIsSettable"),
    cw::boolean<&R::DeliveryRetryAttemptsIsSettable>("DeliveryRetryAttemptsIsSettable"),
    cw::boolean<&R::DeliveryRetryIntervalIsSettable>("DeliveryRetryIntervalIsSettable"),
    cw::boolean<&R::SubscriptionRemovalActionIsSettable>("SubscriptionRemovalActionIsSettable"),
    cw::boolean<&R::SubscriptionRemovalTimeIntervalIsSettable>(
        "SubscriptionRemovalTimeIntervalIsSettable"),
    cw::boolean<&R::SubscriptionsPersisted>("SubscriptionsPersisted"),
    cw::uint32<&R::MaxListenerDestinations>("MaxListenerDestinations"),
    cw::uint32<&R::MaxActiveSubscriptions>("MaxActiveSubscriptions"),
};

constexpr cw::ClassSpec<R> kIndicationServiceCapabilities{
    .cim_class = "CIM_IndicationServiceCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_key, fill_capabilities>,
                .fill = fill_capabilities},
};

}  // namespace

CLASS_MODULE(IndicationServiceCapabilities, kIndicationServiceCapabilities)
