// The management port's Ethernet settings: the PHY settings the BMC reports
// for the first LAN interface, and the MTU and wake-on-LAN settings kept in
// /conf/netcfg.json ({"ethernet": {"mtu": N, "wol_capability": 0|1,
// "wol_enabled": 0|1}}).  A missing file means nothing was configured, so
// the port runs with the kernel's defaults; a file that cannot be read as
// that shape is a failure rather than a guess.

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "bmc/sysroot.h"
#include "local_session.h"
#include "netcfg.h"

namespace {

constexpr uint32_t kDefaultMtu = 1500;

struct EthernetSettings {
  uint32_t mtu = kDefaultMtu;
  uint32_t wol_capability = 0;
  uint32_t wol_enabled = 0;
};

// Reads a flag or number field; absent fields keep the default.
bool read_field(const nlohmann::json &object, const char *name, uint32_t max, uint32_t *out) {
  if (!object.contains(name)) return true;
  const auto &v = object[name];
  if (!v.is_number_unsigned() || v.get<uint64_t>() > max) return false;
  *out = v.get<uint32_t>();
  return true;
}

bool read_settings(EthernetSettings *settings) {
  std::ifstream in(bmc::rooted("/conf/netcfg.json"));
  if (!in) return true;
  nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
  if (file.is_discarded() || !file.is_object()) return false;
  if (!file.contains("ethernet")) return true;
  const auto &eth = file["ethernet"];
  return eth.is_object() && read_field(eth, "mtu", 65535, &settings->mtu) && settings->mtu >= 68 &&
         read_field(eth, "wol_capability", 1, &settings->wol_capability) &&
         read_field(eth, "wol_enabled", 1, &settings->wol_enabled) &&
         (settings->wol_capability || !settings->wol_enabled);
}

}  // namespace

int nwGetNWExtEthCfg(NWExtEthCfg *cfg) {
  if (!cfg) return -1;
  try {
    EthernetSettings settings;
    if (!read_settings(&settings)) return -1;
    netcfg::LocalSession session;
    if (!session.open()) return -1;
    uint8_t count = 0, indexes[LIBIPMI_MAX_LAN_INTERFACES] = {};
    if (LIBIPMI_HL_GetLANCount(session.get(), &count, indexes, netcfg::kTimeout) != 0 || !count)
      return -1;
    NWExtEthCfg out{};
    uint8_t channel = 0;
    if (!netcfg::interface_of(session.get(), indexes[0], &channel, out.IfName)) return -1;
    PhyConfig_T phy{};
    if (LIBIPMI_HL_GetPHYConfig(session.get(), channel, &phy, netcfg::kTimeout) != 0) return -1;
    out.Duplex = phy.Duplex ? 1 : 0;
    out.AutoNegotiation = phy.AutoNegotiation ? 1 : 2;
    out.IfIndex = indexes[0];
    out.MTU = settings.mtu;
    out.WoLCapability = settings.wol_capability;
    out.WoLEnabled = settings.wol_enabled;
    std::memcpy(cfg, &out, sizeof out);
    return 0;
  } catch (...) {
    return -1;
  }
}
