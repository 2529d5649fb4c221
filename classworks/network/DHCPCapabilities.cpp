// CIM_DHCPCapabilities: the one fixed description of the DHCP options the
// BMC's DHCP clients support.

#include <cstdio>

#include "Network.h"

namespace {

struct DHCPCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  uint8_t ElementNameEditSupported;
  int32_t OptionsSupported[16];
  int32_t IPv6OptionsSupported[16];
};
using R = DHCPCapabilitiesRecord;

// The content is constant, so the source is ignored; the same function serves the enumeration and
// the separate fill entry below.
void fill_capabilities(R *r, const void *) {
  cw::copy_text(r->ElementName, "Capabilities of DHCP Service");
  r->ElementNameEditSupported = 0;
  // The list is written as text and stored as numbers: four entries here, within the 16 the field
  // can hold.
  cw::set_list(r->OptionsSupported, "3,8,14,17");
  cw::set_list(r->IPv6OptionsSupported, "3");
}

// The ordinal is ignored because there is only one record; its InstanceID is "DHCPCapabilities1".
void set_keys(R &r, int) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "%s%d", "DHCPCapabilities", 1);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::uint16_list<&R::OptionsSupported>("OptionsSupported"),
    cw::uint16_list<&R::IPv6OptionsSupported>("IPv6OptionsSupported"),
};

// The 1 given to built_in is the number of records; raising it would need set_keys to use its
// ordinal, or the keys would repeat.
constexpr cw::ClassSpec<R> kDHCPCapabilities{
    .cim_class = "CIM_DHCPCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = cw::built_in<R, 1, set_keys, fill_capabilities>,
                .fill = fill_capabilities},
};

}  // namespace

CLASS_MODULE(DHCPCapabilities, kDHCPCapabilities)
