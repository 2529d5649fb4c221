// CIM_RemoteServiceAccessPoint: the remote services the BMC itself uses,
// as they stand at the request: the remote media server that media
// redirection is using, and for each LAN interface (or the bond) its
// default IPv4 and IPv6 gateways and, where the interface runs DHCP, the
// DNS servers and the DHCPv4 and DHCPv6 servers of its leases.  Nothing is
// kept: every enumeration and every get builds the whole list again.
//
// The DNS servers are the BMC's, not the interface's, so every DHCP
// interface lists the same servers under its own channel and name.  The
// DHCP clients leave the server of each lease in /tmp/dhcp.<interface> and
// /tmp/<interface>.dhcpv6; a missing file means no entry, an empty one an
// entry without an address.  An interface name that could lead such a
// path out of /tmp is not followed, and the files are read as trusted
// files (bmc/trusted_file.h): what another user planted at such a name
// counts as no file.  The remote media server is the one of the first
// medium in use.
//
// The enumeration builds whole records whether names or instances are
// asked for, so its exported form takes no keys-only flag; the fill takes
// the list entry a record is made from.

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DnsClient.h"
#include "Network.h"
#include "NetworkRecords.h"
#include "bmc/trusted_file.h"
#include "hookgate.h"

namespace {

using R = RemoteServiceAccessPointRecord;
using Entries = std::vector<AccessPointEntry>;

constexpr int kOther = 1, kGateway = 2, kDnsServer = 3, kDhcpServer = 6;

void add(Entries &list, const char *info, const char *element, int context, const char *other,
         const char *name_format, auto... name_args) {
  AccessPointEntry e{};
  std::snprintf(e.Name, sizeof e.Name, name_format, name_args...);
  cw::copy_text(e.AccessInfo, info);
  cw::copy_text(e.ElementName, element);
  cw::copy_text(e.OtherAccessContext, other);
  e.AccessContext = context;
  list.push_back(e);
}

// The remote media server, when media redirection has a remote medium in
// use.  false when the media configuration cannot be read.
bool add_remote_media(Entries &list) {
  if (!IsFeatureEnabled("CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE") ||
      !IsFeatureEnabled("CONFIG_WVX_FEATURE_RMEDIA_SUPPORT"))
    return true;
  VMediaCfg vmedia{};
  if (CIM_GetVMediaCfg(&vmedia, 0, 1) != 0) return false;
  if (vmedia.RMediaEnable == 0) return true;
  RMediaCfg rmedia{};
  if (CIM_GetRMediaCfg(&rmedia) != 0) return false;
  for (const RMediaEntry &medium : rmedia.Entry) {
    if (medium.InUse == VMEDIA_NOT_IN_USE) continue;
    char server[sizeof medium.Server + 1] = {};
    std::memcpy(server, medium.Server, sizeof medium.Server);
    add(list, server, "Remote Media Redirection Endpoint", kOther, "Media Redirection Destination",
        "Other*MediaRedirection*%s", "RemoteMediaRedirection");
    break;
  }
  return true;
}

// The first word of a DHCP client's server file under /tmp ("" for an
// empty file); false when there is no file.
bool lease_server(const std::string &file, char (&server)[256]) {
  server[0] = '\0';
  if (file.find('/') != std::string::npos || file == "." || file == "..") return false;
  std::optional<std::string> text = bmc::read_file("/tmp/" + file, 4096);
  if (!text) return false;
  std::istringstream in(*text);
  std::string word;
  in >> word;
  cw::copy_text(server, word.c_str());
  return true;
}

// The DNS servers the BMC uses, listed under a DHCP interface.
bool add_dns_servers(Entries &list, IPMISession *s, const net::LanInterface &lan) {
  int kept = 0;
  for (uint8_t index = 1; index <= net::dns::kServerIndexes; ++index) {
    char text[64];
    int version = 0;
    if (!net::dns::read_server(s, index, text, &version)) return false;
    if (text[0] == '\0') continue;
    char element[64];
    std::snprintf(element, sizeof element, "DHCP Assigned DNS Server %d", ++kept);
    add(list, text, element, kDnsServer, nullptr, "DNS-%d*Channel-%d*%s-%d", kept, lan.channel,
        lan.name, version);
  }
  return true;
}

bool add_interface(Entries &list, IPMISession *s, const net::LanInterface &lan) {
  const int c = lan.channel;
  char text[64], server[256];
  uint8_t source = 0, address[4] = {}, mask[4] = {}, gateway[4] = {};
  CIM_GetIPv4NetworkCfg(s, &source, address, mask, gateway, c, net::kTimeout);  // zeros on failure
  net::ipv4_text(address, text);
  if (std::strcmp(text, "0.0.0.0") != 0) {
    net::ipv4_text(gateway, text);
    add(list, text, "Default IPv4 Gateway", kGateway, nullptr, "Gateway*Channel-%d*%s-%d", c,
        lan.name, 4);
    if (source == net::kDhcp) {
      if (!add_dns_servers(list, s, lan)) return false;
      if (lease_server(std::string("dhcp.") + lan.name, server))
        add(list, server, "DHCPv4 Server Address", kDhcpServer, nullptr,
            "DHCPServer*Channel-%d*%s-%d", c, lan.name, 4);
    }
  }
  uint8_t source6 = 0, address6[16] = {}, prefix = 0, gateway6[16] = {};
  if (CIM_GetIPv6NetworkCfg(s, &source6, address6, &prefix, gateway6, c, net::kTimeout) != 0)
    return false;
  net::ipv6_text(address6, text);
  if (std::strcmp(text, "::") == 0) return true;
  net::ipv6_text(gateway6, text);
  if (std::strcmp(text, "::") != 0 && std::strcmp(text, "::1") != 0)
    add(list, text, "Default IPv6 Gateway", kGateway, nullptr, "Gateway*Channel-%d*%s-%d", c,
        lan.name, 6);
  if (source6 == net::kDhcp && lease_server(std::string(lan.name) + ".dhcpv6", server))
    add(list, server, "DHCPv6 Server Address", kDhcpServer, nullptr, "DHCPServer*Channel-%d*%s-%d",
        c, lan.name, 6);
  return true;
}

bool collect(Entries &list) {
  if (!add_remote_media(list)) return false;
  cw::Session session;
  if (!session.open()) return false;
  net::LanChannels walk = net::walk_lan_channels(session.get());
  for (int i = 0; i < walk.count; ++i)
    if (!add_interface(list, session.get(), walk.interfaces[i])) return false;
  return true;
}

int all_access_points(R **array, int *count, int) {
  return PH_Enum_All_RemoteServiceAccessPoint(array, count);
}

constexpr const char *kInstanceKeyOrder[] = {"SystemCreationClassName", "CreationClassName",
                                             "SystemName", "Name"};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AccessContext>("AccessContext"),
    cw::text<&R::AccessInfo>("AccessInfo"),
    cw::uint16<&R::InfoFormat>("InfoFormat"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::OtherAccessContext>("OtherAccessContext"),
};

constexpr cw::ClassSpec<R> kRemoteServiceAccessPoint{
    .cim_class = "CIM_RemoteServiceAccessPoint",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = all_access_points},
    .instance_key_order = kInstanceKeyOrder,
};

}  // namespace

CLASS_MODULE_OWN_ENUMERATION(RemoteServiceAccessPoint, kRemoteServiceAccessPoint)

int PH_Enum_All_RemoteServiceAccessPoint(R **records, int *count) {
  if (!records || !count) return -1;
  return cw::guarded(
      [&] {
        Entries list;
        if (!collect(list)) return -1;
        if (list.empty()) return 0;
        R *first = cw::append_records(records, count, static_cast<int>(list.size()));
        if (!first) return -1;
        for (std::size_t i = 0; i < list.size(); ++i)
          if (PH_Fill_RemoteServiceAccessPoint(&first[i], &list[i]) != 0) return -1;
        return 0;
      },
      [] { return -1; });
}

int PH_Fill_RemoteServiceAccessPoint(R *r, const AccessPointEntry *entry) {
  char system_name[256];
  if (!r || !entry || entry->Name[0] == '\0' || PH_GetSPSystemName(system_name) != 0) return -1;
  net::set_bmc_scope(*r, "CIM_RemoteServiceAccessPoint", system_name);
  std::snprintf(r->Name, sizeof r->Name, "RemoteServiceAccessPoint:%.230s", entry->Name);
  r->AccessContext = static_cast<uint16_t>(entry->AccessContext);
  if (entry->AccessInfo[0] != '\0') {
    cw::copy_text(r->AccessInfo, entry->AccessInfo);
    r->InfoFormat = std::strchr(entry->AccessInfo, ':') ? 4 : 3;
  }
  cw::copy_text(r->ElementName, entry->ElementName);
  if (entry->AccessContext == kOther)
    cw::copy_text(r->OtherAccessContext, entry->OtherAccessContext);
  return 0;
}
