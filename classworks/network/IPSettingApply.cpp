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

// One IP version's side of a channel, as a static apply reads and writes it:
// the address source and three settings written in order (address, then
// mask or prefix, then gateway).
struct Ipv4 {
  struct Config {
    uint8_t source = 0;
    uint8_t address[4] = {}, mask[4] = {}, gateway[4] = {};
  };
  static constexpr const char *kSourceRefused = kSourceIPv4;
  static constexpr const char *kConvertRefused = kConvertIPv4;

  static bool convert(const StaticIPAssignmentSettingDataRecord &s, Config *c) {
    return PH_ConvertStrToIP(s.IPv4Address, c->address) == 0 &&
           PH_ConvertStrToIP(s.SubnetMask, c->mask) == 0 &&
           PH_ConvertStrToIP(s.GatewayIPv4Address, c->gateway) == 0;
  }
  static bool read(IPMISession *s, uint8_t channel, Config *c) {
    return CIM_GetIPv4NetworkCfg(s, &c->source, c->address, c->mask, c->gateway, channel,
                                 net::kTimeout) == 0;
  }
  static bool set_source(IPMISession *s, uint8_t channel, uint8_t source) {
    return CIM_SetIPv4Source(s, source, channel, net::kTimeout) == 0;
  }
  static bool write(IPMISession *s, uint8_t channel, const Config &c, int step) {
    switch (step) {
      case 0:
        return CIM_SetIPv4Address(s, c.address, channel, net::kTimeout) == 0;
      case 1:
        return CIM_SetIPv4NetMask(s, c.mask, channel, net::kTimeout) == 0;
      default:
        return CIM_SetIPv4Gateway(s, c.gateway, channel, net::kTimeout) == 0;
    }
  }
  static const char *refused(int) { return kSetIPv4; }
};

struct Ipv6 {
  struct Config {
    uint8_t source = 0;
    uint8_t address[16] = {}, prefix = 0, gateway[16] = {};
  };
  static constexpr const char *kSourceRefused = kSourceIPv6;
  static constexpr const char *kConvertRefused = kConvertIPv6;

  static bool convert(const StaticIPAssignmentSettingDataRecord &s, Config *c) {
    c->prefix = static_cast<uint8_t>(s.IPv6SubnetPrefixLength);
    return inet_pton(AF_INET6, s.IPv6Address, c->address) == 1 &&
           inet_pton(AF_INET6, s.GatewayIPv6Address, c->gateway) == 1;
  }
  static bool read(IPMISession *s, uint8_t channel, Config *c) {
    return CIM_GetIPv6NetworkCfg(s, &c->source, c->address, &c->prefix, c->gateway, channel,
                                 net::kTimeout) == 0;
  }
  static bool set_source(IPMISession *s, uint8_t channel, uint8_t source) {
    return CIM_SetIPv6Source(s, source, channel, net::kTimeout) == 0;
  }
  static bool write(IPMISession *s, uint8_t channel, const Config &c, int step) {
    switch (step) {
      case 0:
        return CIM_SetIPv6Address(s, c.address, channel, net::kTimeout) == 0;
      case 1:
        return CIM_SetIPv6Prefix(s, c.prefix, channel, net::kTimeout) == 0;
      default:
        return CIM_SetIPv6Gateway(s, c.gateway, channel, net::kTimeout) == 0;
    }
  }
  // A refused gateway answers with the address message, as clients know it.
  static const char *refused(int step) {
    return step == 1 ? kSetPrefix : step == 0 ? kSetIPv6 : kSetIPv4;
  }
};

// The static apply of one IP version: channel, store and session; the new
// settings converted; the source switched to static and the settings
// written; on a refusal the written settings and the source put back; the
// settings deleted from the store once applied.
template <class V>
int apply_static(const CMPIBroker *b, const IPProtocolEndpointRecord *endpoint,
                 const StaticIPAssignmentSettingDataRecord *settings, CMPIStatus *st) {
  if (!endpoint || !settings) return -1;
  int channel = 0;
  if (!net::endpoint_channel(endpoint->Name, &channel)) return refuse(b, st, kNoChannel);
  cw::Store store;
  if (!store.open()) return refuse(b, st, "");
  cw::Session session;
  if (!session.open()) return refuse(b, st, kSession);
  typename V::Config wanted;
  if (!V::convert(*settings, &wanted)) return refuse(b, st, V::kConvertRefused);

  IPMISession *s = session.get();
  auto c = static_cast<uint8_t>(channel & 0xFF);
  typename V::Config before;
  bool known = V::read(s, c, &before);
  if (!V::set_source(s, c, net::kStatic)) return refuse(b, st, V::kSourceRefused);
  int written = 0;
  while (written < 3 && V::write(s, c, wanted, written)) ++written;
  if (written < 3) {
    if (known) {
      for (int step = 0; step < written; ++step) V::write(s, c, before, step);
      V::set_source(s, c, before.source);
    }
    return refuse(b, st, V::refused(written));
  }
  return db_delete_static_ip(store.get()) == 0 ? 0 : refuse(b, st, "");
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
  cw::Session session;
  if (!session.open()) return refuse(broker, status, kSession);
  auto c = static_cast<uint8_t>(channel & 0xFF);
  if (version == '4')
    return Ipv4::set_source(session.get(), c, net::kDhcp) ? 0 : refuse(broker, status, kSourceIPv4);
  if (version == '6')
    return Ipv6::set_source(session.get(), c, net::kDhcp) ? 0 : refuse(broker, status, kSourceIPv6);
  return refuse(broker, status, "");
}

int PH_ApplySettingToStaticIP(const CMPIBroker *broker, const IPProtocolEndpointRecord *endpoint,
                              const StaticIPAssignmentSettingDataRecord *settings,
                              CMPIStatus *status) {
  return apply_static<Ipv4>(broker, endpoint, settings, status);
}

int PH_ApplySettingToStaticIPv6(const CMPIBroker *broker, const IPProtocolEndpointRecord *endpoint,
                                const StaticIPAssignmentSettingDataRecord *settings,
                                CMPIStatus *status) {
  return apply_static<Ipv6>(broker, endpoint, settings, status);
}
