// CIM_LANEndpoint: one endpoint per LAN interface of the BMC, or the bond
// alone while bonding is on, read live on every request: the MAC address,
// the VLAN identifier (LANID, "0" without a VLAN) and the enable state.
// The bond counts as enabled; an enable value other than 0 to 3 is shown as
// EnabledState 0 (unknown).

#include <cstdio>

#include "Network.h"
#include "hookgate.h"

namespace {

struct LANEndpointRecord {
  char SystemCreationClassName[64];
  char CreationClassName[64];
  char SystemName[64];
  char Name[64];
  char NameFormat[64];
  uint16_t ProtocolIFType;
  char MACAddress[64];
  char LANID[64];
  uint16_t EnabledState;
  uint16_t RequestedState;
  char ElementName[64];
};
using R = LANEndpointRecord;

// What the fill takes from the BMC for one endpoint.
struct EndpointSource {
  const char *interface_name;
  const uint8_t *mac;
  uint16_t vlan_id;
  uint8_t enable;
};

void fill_endpoint(R *r, const void *source) {
  const auto &s = *static_cast<const EndpointSource *>(source);
  cw::copy_text(r->NameFormat, "ClassName-InterfaceName");
  r->ProtocolIFType = 6;
  char mac[64];
  net::mac_text(s.mac, mac);
  cw::copy_text(r->MACAddress, mac);
  std::snprintf(r->LANID, sizeof r->LANID, "%d", s.vlan_id);
  r->EnabledState = s.enable == 0 ? 3 : s.enable <= 3 ? 2 : 0;
  r->RequestedState = 12;
  std::snprintf(r->ElementName, sizeof r->ElementName, "LANEndPoint for %s", s.interface_name);
}

int enumerate_endpoints(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  cw::Session session;
  if (!session.open()) return -1;
  net::LanChannels walk = net::walk_lan_channels(session.get());
  for (int i = 0; i < walk.count; ++i) {
    const net::LanInterface &lan = walk.interfaces[i];
    uint8_t mac[6] = {};
    CIM_Get_MACAddress(session.get(), mac, lan.channel, net::kTimeout);
    uint8_t vlan_enabled = 0, priority = 0;
    uint16_t vlan_id = 0;
    CIM_GetVlanStatus(session.get(), &vlan_enabled, &vlan_id, &priority, lan.channel,
                      net::kTimeout);
    uint8_t enable = 1;
    if (!walk.bond) {
      enable = 0;
      CIM_GetLANEnable(session.get(), lan.index, &enable, net::kTimeout);
    }
    R *r = cw::append_records(array, count);
    if (!r) return -1;
    net::set_bmc_scope(*r, "CIM_LANEndpoint", system_name);
    std::snprintf(r->Name, sizeof r->Name, "%s-%s", "LANEndpoint", lan.name);
    EndpointSource source{lan.name, mac, vlan_id, enable};
    if (!keys_only) fill_endpoint(r, &source);
  }
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::NameFormat>("NameFormat"),       cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    cw::text<&R::MACAddress>("MACAddress"),       cw::text<&R::LANID>("LANID"),
    cw::uint16<&R::EnabledState>("EnabledState"), cw::uint16<&R::RequestedState>("RequestedState"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kLANEndpoint{
    .cim_class = "CIM_LANEndpoint",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_endpoints, .fill = fill_endpoint},
};

}  // namespace

CLASS_MODULE(LANEndpoint, kLANEndpoint)
