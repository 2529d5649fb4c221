// The apply steps of ApplySettingToIPProtocolEndpoint: switching an IP
// endpoint's channel and IP version to DHCP, or to static addresses.
//
// A static apply switches the address source first and writes the
// addresses after it.  The addresses are converted before anything is
// changed, and when the BMC refuses one of them (a mask that is not
// contiguous, say) the channel is put back as it was: the addresses written
// so far and the address source.  A half-applied configuration would
// otherwise leave the channel on static addresses nobody asked for, and the
// BMC possibly out of reach.
//
// Messages are built in 64-byte buffers, so the longer ones reach the client
// cut to their first 63 characters.

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Network.h"
#include "NetworkRecords.h"
#include "hookgate.h"

namespace {

constexpr const char *kSession = "Failed in SetProperty in StaticIPAssignmentSettingData";
constexpr const char *kSourceIPv4 =
    "Failed in SetProperty in StaticIPAssignmentSettingData - Set SetIPv4Source Failed";
constexpr const char *kSourceIPv6 =
    "Failed in SetProperty in StaticIPAssignmentSettingData - Set SetIPv6Source Failed";
constexpr const char *kNoChannel = "Channel Number not found in InstanceID property";
constexpr const char *kConvertIPv4 = "Failed to ConvertStrToIP in StaticIPAssignmentSettingData";
constexpr const char *kConvertIPv6 =
    "Failed in SetProperty in StaticIPAssignmentSettingData - IP Conversion Failed";
constexpr const char *kSetIPv4 = "Failed to SetIPv4Address in StaticIPAssignmentSettingData";
constexpr const char *kSetIPv6 = "Failed to SetIPv6Address in StaticIPAssignmentSettingData";
constexpr const char *kSetPrefix = "Failed to SetIPv6Prefix in StaticIPAssignmentSettingData";

// Status 4 with the message cut as a 64-byte buffer cuts it; -1.
int refuse(const CMPIBroker *b, CMPIStatus *st, const char *message) {
  char cut[64];
  cw::copy_text(cut, message);
  cw::set_status(b, st, CMPI_RC_ERR_INVALID_PARAMETER, cut);
  return -1;
}

struct Ipv4Config {
  uint8_t source = 0;
  uint8_t address[4] = {}, mask[4] = {}, gateway[4] = {};
};

struct Ipv6Config {
  uint8_t source = 0;
  uint8_t address[16] = {}, prefix = 0, gateway[16] = {};
};

// Writes cfg's addresses (the first `steps` of address, mask, gateway);
// the number written, which is `steps` unless the BMC refused one.
int write_ipv4(IPMISession *s, int channel, const Ipv4Config &cfg, int steps) {
  auto c = static_cast<uint8_t>(channel);
  if (steps < 1 || CIM_SetIPv4Address(s, cfg.address, c, net::kTimeout) != 0) return 0;
  if (steps < 2 || CIM_SetIPv4NetMask(s, cfg.mask, c, net::kTimeout) != 0) return 1;
  if (steps < 3 || CIM_SetIPv4Gateway(s, cfg.gateway, c, net::kTimeout) != 0) return 2;
  return 3;
}

int write_ipv6(IPMISession *s, int channel, const Ipv6Config &cfg, int steps) {
  auto c = static_cast<uint8_t>(channel);
  if (steps < 1 || CIM_SetIPv6Address(s, cfg.address, c, net::kTimeout) != 0) return 0;
  if (steps < 2 || CIM_SetIPv6Prefix(s, cfg.prefix, c, net::kTimeout) != 0) return 1;
  if (steps < 3 || CIM_SetIPv6Gateway(s, cfg.gateway, c, net::kTimeout) != 0) return 2;
  return 3;
}

// Opens what a static apply needs: the channel from the endpoint's Name,
// the store (to delete the applied settings) and a session.
struct StaticApply {
  int channel = 0;
  net::Store store;
  net::Session session;
};

int open_apply(const CMPIBroker *b, const IPProtocolEndpointRecord *endpoint, StaticApply &a,
               CMPIStatus *st) {
  if (!net::endpoint_channel(endpoint->Name, &a.channel)) return refuse(b, st, kNoChannel);
  if (!a.store.open()) return refuse(b, st, "");
  if (!a.session.open()) return refuse(b, st, kSession);
  return 0;
}

// The applied settings are no longer pending.
int finish_apply(const CMPIBroker *b, StaticApply &a, CMPIStatus *st) {
  return db_delete_static_ip(a.store.get()) == 0 ? 0 : refuse(b, st, "");
}

}  // namespace

int PH_ApplySettingToDHCPIP(const CMPIBroker *broker, const IPProtocolEndpointRecord *endpoint,
                            CMPIStatus *status) {
  if (!endpoint) return -1;
  int channel = 0;
  char version = 0;
  if (!net::endpoint_channel(endpoint->Name, &channel))
    return refuse(broker, status, "Channel Number not found in Name property");
  if (!net::endpoint_version(endpoint->Name, &version))
    return refuse(broker, status, "IP Version not found in Name property");
  net::Session session;
  if (!session.open()) return refuse(broker, status, kSession);
  auto c = static_cast<uint8_t>(channel & 0xFF);
  if (version == '4')
    return CIM_SetIPv4Source(session.get(), net::kDhcp, c, net::kTimeout) == 0
               ? 0
               : refuse(broker, status, kSourceIPv4);
  if (version == '6')
    return CIM_SetIPv6Source(session.get(), net::kDhcp, c, net::kTimeout) == 0
               ? 0
               : refuse(broker, status, kSourceIPv6);
  return refuse(broker, status, "");
}

int PH_ApplySettingToStaticIP(const CMPIBroker *broker, const IPProtocolEndpointRecord *endpoint,
                              const StaticIPAssignmentSettingDataRecord *settings,
                              CMPIStatus *status) {
  if (!endpoint || !settings) return -1;
  StaticApply a;
  if (open_apply(broker, endpoint, a, status) != 0) return -1;
  Ipv4Config wanted;
  wanted.source = net::kStatic;
  if (PH_ConvertStrToIP(settings->IPv4Address, wanted.address) != 0 ||
      PH_ConvertStrToIP(settings->SubnetMask, wanted.mask) != 0 ||
      PH_ConvertStrToIP(settings->GatewayIPv4Address, wanted.gateway) != 0)
    return refuse(broker, status, kConvertIPv4);

  IPMISession *s = a.session.get();
  auto c = static_cast<uint8_t>(a.channel & 0xFF);
  Ipv4Config before;
  bool known = CIM_GetIPv4NetworkCfg(s, &before.source, before.address, before.mask,
                                     before.gateway, c, net::kTimeout) == 0;
  if (CIM_SetIPv4Source(s, net::kStatic, c, net::kTimeout) != 0)
    return refuse(broker, status, kSourceIPv4);
  int written = write_ipv4(s, c, wanted, 3);
  if (written < 3) {
    if (known) {
      write_ipv4(s, c, before, written);
      CIM_SetIPv4Source(s, before.source, c, net::kTimeout);
    }
    return refuse(broker, status, kSetIPv4);
  }
  return finish_apply(broker, a, status);
}

int PH_ApplySettingToStaticIPv6(const CMPIBroker *broker, const IPProtocolEndpointRecord *endpoint,
                                const StaticIPAssignmentSettingDataRecord *settings,
                                CMPIStatus *status) {
  if (!endpoint || !settings) return -1;
  StaticApply a;
  if (open_apply(broker, endpoint, a, status) != 0) return -1;
  Ipv6Config wanted;
  wanted.source = net::kStatic;
  wanted.prefix = static_cast<uint8_t>(settings->IPv6SubnetPrefixLength);
  if (inet_pton(AF_INET6, settings->IPv6Address, wanted.address) != 1 ||
      inet_pton(AF_INET6, settings->GatewayIPv6Address, wanted.gateway) != 1)
    return refuse(broker, status, kConvertIPv6);

  IPMISession *s = a.session.get();
  auto c = static_cast<uint8_t>(a.channel & 0xFF);
  Ipv6Config before;
  bool known = CIM_GetIPv6NetworkCfg(s, &before.source, before.address, &before.prefix,
                                     before.gateway, c, net::kTimeout) == 0;
  if (CIM_SetIPv6Source(s, net::kStatic, c, net::kTimeout) != 0)
    return refuse(broker, status, kSourceIPv6);
  int written = write_ipv6(s, c, wanted, 3);
  if (written < 3) {
    if (known) {
      write_ipv6(s, c, before, written);
      CIM_SetIPv6Source(s, before.source, c, net::kTimeout);
    }
    // A refused gateway answers with the address message, as clients know it.
    return refuse(broker, status, written == 0 ? kSetIPv6 : written == 1 ? kSetPrefix : kSetIPv4);
  }
  return finish_apply(broker, a, status);
}
