// CIM_EthernetPort: one port per LAN interface of the BMC, or the bond alone
// while bonding is on, read live on every request.  The MAC address and the
// enable state come straight from the IPMI command library; speed, duplex,
// auto-negotiation, MTU and Wake-on-LAN from the PHY and Ethernet settings
// hooks (one Ethernet settings record for the whole BMC).  RequestedState
// is the last state asked of the port, kept in /tmp/ethport_reqstate_<if>.
//
// RequestStateChange enables (2), disables (3) or resets (11) an interface
// under a job; a reset disables the interface, waits (7 s, or 25 s for the
// bond) and enables it again.  A reset reports failure when either step is
// refused: a port that did not come back, or was never taken down, is not a
// completed reset.

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "JobService.h"
#include "Network.h"
#include "bmc/sleep.h"
#include "bmc/trusted_file.h"
#include "hookgate.h"

namespace {

constexpr int kAddressSlots = 8;

struct EthernetPortRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[64];
  char ElementName[64];
  char Name[64];
  uint16_t PortType;
  char *NetworkAddresses[kAddressSlots];  // NULL-ended; the record owns them
  int32_t Capabilities[8];
  int32_t EnabledCapabilities[8];
  uint16_t LinkTechnology;
  char PermanentAddress[64];
  uint8_t FullDuplex;
  uint8_t AutoSense;
  uint64_t ActiveMaximumTransmissionUnit;
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint64_t Speed;
  uint64_t MaxSpeed;
  uint64_t RequestedSpeed;
};
using R = EthernetPortRecord;

}  // namespace

extern "C" {
BMC_EXPORT void PH_Fill_EthernetPort(EthernetPortRecord *record, const void *source);
BMC_EXPORT int PH_Get_EthernetPort(EthernetPortRecord **out, CMPIString **keys);
BMC_EXPORT void PH_Clean_EthernetPort(EthernetPortRecord **array);
BMC_EXPORT int RequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                  const CMPIArgs *in, CMPIArgs *out, const CMPIObjectPath *op,
                                  CMPIStatus *status, int interface_index,
                                  const char *interface_name, int requested_state);
}

namespace {

// What the fill takes from the BMC for one port.
struct PortSource {
  const char *interface_name;
  const char *mac;  // MAC text
  uint16_t speed;   // Mb/s
  bool enabled;
  const NWExtEthCfg *settings;
};

constexpr uint64_t kBitsPerSpeedUnit = 8388608;  // 2^23

// /tmp/ethport_reqstate_<interface>, a trusted file (bmc/trusted_file.h):
// what another user planted at the name is neither read nor written.
std::string requested_state_file(const char *interface_name) {
  char path[64];
  std::snprintf(path, sizeof path, "%s_%s", "/tmp/ethport_reqstate", interface_name);
  return path;
}

uint16_t read_requested_state(const char *interface_name) {
  std::optional<std::string> text = bmc::read_file(requested_state_file(interface_name), 16);
  return text ? static_cast<uint16_t>(std::strtol(text->c_str(), nullptr, 10)) : 0;
}

// The interface name and index back from a DeviceID
// "EthernetPort<n>:<interface>:<index>"; runs of colons separate once.
bool parse_device_id(const char *device_id, std::string *name, int *index) {
  std::string_view rest(device_id, ::strnlen(device_id, 63));
  std::string_view fields[3];
  int n = 0;
  while (n < 3) {
    while (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    if (rest.empty()) break;
    auto colon = rest.find(':');
    fields[n++] = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
  }
  if (n < 3) return false;
  *name = std::string(fields[1]);
  *index = 0;
  std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), *index);
  return true;
}

void fill_port(R *r, const void *source) {
  const auto &s = *static_cast<const PortSource *>(source);
  cw::copy_text(r->ElementName, "Logical representation of Network Communications");
  cw::copy_text(r->Name, "EthernetPort");
  r->PortType = s.speed == 100 ? 51 : 50;
  r->LinkTechnology = 2;
  r->EnabledState = s.enabled ? 2 : 3;
  r->Speed = r->MaxSpeed = r->RequestedSpeed = uint64_t{s.speed} * kBitsPerSpeedUnit;
  r->RequestedState = read_requested_state(s.interface_name);
  r->FullDuplex = s.settings->Duplex == 1;
  r->AutoSense = s.settings->AutoNegotiation == 1;
  r->ActiveMaximumTransmissionUnit = s.settings->MTU;
  cw::copy_text(r->PermanentAddress, s.mac);
  cw::clear_list(r->Capabilities);
  cw::clear_list(r->EnabledCapabilities);
  r->Capabilities[0] = s.settings->WoLCapability ? 3 : 0;
  r->EnabledCapabilities[0] = s.settings->WoLEnabled ? 3 : 0;
  r->NetworkAddresses[0] = ::strdup(s.mac);
}

void release_ports(R **array, int count) {
  if (!array || !*array) return;
  for (int i = 0; i < count; ++i)
    for (char *&address : (*array)[i].NetworkAddresses) {
      std::free(address);
      address = nullptr;
    }
  std::free(*array);
  *array = nullptr;
}

int enumerate_ports(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  NWExtEthCfg settings{};
  if (!keys_only && CIM_GetNWExtEthCfg(&settings) != 0) return -1;
  cw::Session session;
  if (!session.open()) return -1;
  net::LanChannels walk = net::walk_lan_channels(session.get());
  int first = *count < 0 ? 0 : *count;
  for (int i = 0; i < walk.count; ++i) {
    const net::LanInterface &lan = walk.interfaces[i];
    uint8_t mac[6] = {};
    LIBIPMI_HL_GetMACAddress(session.get(), mac, lan.channel, net::kTimeout);
    uint8_t enable = 0;
    if (!walk.bond) LIBIPMI_HL_GetLANEnable(session.get(), lan.index, &enable, net::kTimeout);
    PhyConfig_T phy{};
    CIM_GetPHYConfig(session.get(), lan.channel, &phy, net::kTimeout);
    R *r = cw::append_records(array, count);
    if (!r) return -1;
    net::set_bmc_scope(*r, "CIM_EthernetPort", system_name);
    int ordinal = walk.bond ? first + 1 : i + 1;
    std::snprintf(r->DeviceID, sizeof r->DeviceID, "%s%d:%s:%d", "EthernetPort", ordinal, lan.name,
                  lan.index);
    if (keys_only) continue;
    char mac_text[64];
    net::mac_text(mac, mac_text);
    PortSource source{lan.name, mac_text, phy.Speed, walk.bond || enable != 0, &settings};
    PH_Fill_EthernetPort(r, &source);
    if (!r->NetworkAddresses[0]) return -1;
  }
  return 0;
}

// ---- RequestStateChange ------------------------------------------------------

constexpr int kEnable = 2, kDisable = 3, kReset = 11;

// One interface's on/off switch as RequestStateChange works it: whether it
// is on, how to turn it on or off, the words for a refused disable or
// enable, and how long a reset leaves it off.
struct Switch {
  bool on;
  std::function<bool(bool on)> turn;  // false when the BMC refuses
  const char *keep_one;
  const char *no_enable;
  unsigned reset_seconds;
};

bool refused(const CMPIBroker *b, CMPIStatus *st, const char *message) {
  cw::set_status(b, st, CMPI_RC_ERR_FAILED, message);
  return false;
}

bool change(const CMPIBroker *b, const Switch &sw, int state, CMPIStatus *st) {
  auto turn = [&](bool on) {
    return sw.turn(on) || refused(b, st, on ? sw.no_enable : sw.keep_one);
  };
  switch (state) {
    case kEnable:
      return sw.on ? refused(b, st, "This EthernetPort is already active") : turn(true);
    case kDisable:
      return sw.on ? turn(false) : refused(b, st, "This EthernetPort is already disabled");
    case kReset:
      if (sw.on) {
        if (!turn(false)) return false;
        bmc_sleep(sw.reset_seconds);
      }
      return turn(true);
  }
  return true;
}

bool change_bond(const CMPIBroker *b, IPMISession *s, int state, CMPIStatus *st) {
  constexpr const char *kKeepOne =
      "Atleast one interface should be enabled for communication with BMC";
  BondStatus_T status{};
  if (CIM_IsBondEnabled(s, &status, net::kTimeout) != 0) return false;
  BondConfig_T cfg{};
  if (CIM_GetBondEnable(s, 0, &cfg, net::kTimeout) != 0) return refused(b, st, kKeepOne);
  auto turn = [&](bool on) {
    cfg.Enable = on ? 1 : 0;
    return CIM_SetBondEnable(s, &cfg, net::kTimeout) == 0;
  };
  return change(b, {status.Enabled == 1, turn, kKeepOne, "Unable to enable the interface", 25},
                state, st);
}

bool change_lan(const CMPIBroker *b, IPMISession *s, int index, int state, CMPIStatus *st) {
  auto i = static_cast<uint8_t>(index);
  uint8_t enable = 0;
  if (CIM_GetLANEnable(s, i, &enable, net::kTimeout) != 0) return false;
  auto turn = [&](bool on) { return CIM_SetLANEnable(s, i, on ? 3 : 0, net::kTimeout) == 0; };
  return change(b,
                {enable != 0, turn, "Atleast one interface must be working for a BMC",
                 "Unable to enable the EthernertPort", 7},
                state, st);
}

// RequestedState as a number: uint16, or a string of decimal digits; -1
// for any other type or text.
int requested_state_of(const CMPIData &d) {
  if (d.state & CMPI_nullValue) return -1;
  if (d.type == CMPI_uint16) return d.value.uint16;
  if (d.type != CMPI_string || !d.value.string) return -1;
  const char *text = CMGetCharPtr(d.value.string);
  std::string_view digits = text ? text : "";
  int value = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  auto refuse = [&](CMPIrc rc, const char *message) {
    cw::job_detail::return_value(result, CMPI_uint32, 2);
    return cw::status(b, rc, message);
  };
  const char *names[] = {"DeviceID", "SystemCreationClassName", "CreationClassName", "SystemName"};
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, keys, 4, &st) != 0) {
    cw::job_detail::return_value(result, CMPI_uint32, 2);
    return st;
  }
  if (!method || strncasecmp(method, "RequestStateChange", 64) != 0)
    return refuse(CMPI_RC_ERR_NOT_SUPPORTED, "Invalid Method Name");
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData requested = in ? CMGetArg(in, "RequestedState", &rc) : CMPIData{};
  if (!in || rc.rc != CMPI_RC_OK) return refuse(CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter");
  R *port = nullptr;
  if (PH_Get_EthernetPort(&port, keys) != 0 || !port)
    return refuse(CMPI_RC_ERR_INVALID_PARAMETER, "Given instance does not exist");
  std::string interface_name;
  int index = 0;
  bool named = parse_device_id(port->DeviceID, &interface_name, &index);
  PH_Clean_EthernetPort(&port);
  if (!named) return refuse(CMPI_RC_OK, nullptr);

  char job_name[64];
  std::snprintf(job_name, sizeof job_name, "%s_%s", "EthernetPort_RequestStateChange",
                interface_name.c_str());
  int state = requested_state_of(requested);
  CMPIStatus answer{CMPI_RC_OK, nullptr};
  CMPIStatus ran = cw::run_under_job(b, op, result, out, {.job_name = job_name}, nullptr, [&] {
    if (state != kEnable && state != kDisable && state != kReset) return false;
    return RequestStateChange(b, result, in, out, op, &answer, index, interface_name.c_str(),
                              state) == 0;
  });
  return ran.rc != CMPI_RC_OK ? ran : answer;
}

bool publish_addresses(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                       const R &r) {
  if (!r.NetworkAddresses[0]) return true;
  CMPIValue v;
  v.array = PH_Dup_variable_string_Array(b, r.NetworkAddresses);
  return !v.array || cw::set_value(inst, name, v, CMPI_stringA);
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Name>("Name"),
    cw::uint16<&R::PortType>("PortType"),
    cw::custom<R, publish_addresses>("NetworkAddresses"),
    cw::uint16_list<&R::Capabilities>("Capabilities"),
    cw::uint16_list<&R::EnabledCapabilities>("EnabledCapabilities"),
    cw::uint16<&R::LinkTechnology>("LinkTechnology"),
    cw::text<&R::PermanentAddress>("PermanentAddress"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint64<&R::Speed>("Speed"),
    cw::uint64<&R::MaxSpeed>("MaxSpeed"),
    cw::uint64<&R::RequestedSpeed>("RequestedSpeed"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::boolean<&R::FullDuplex>("FullDuplex"),
    cw::boolean<&R::AutoSense>("AutoSense"),
    cw::uint64<&R::ActiveMaximumTransmissionUnit>("ActiveMaximumTransmissionUnit"),
};

constexpr cw::ClassSpec<R> kEthernetPort{
    .cim_class = "CIM_EthernetPort",
    .keys = net::device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_ports, .fill = fill_port, .release = release_ports},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE(EthernetPort, kEthernetPort)

// Enables, disables or resets the interface; 0, or -1 with the status set
// where the BMC refused (a failed session or state read leaves it as it was).
int RequestStateChange(const CMPIBroker *broker, const CMPIResult *, const CMPIArgs *, CMPIArgs *,
                       const CMPIObjectPath *, CMPIStatus *status, int interface_index,
                       const char *interface_name, int requested_state) {
  return cw::guarded(
      [&] {
        if (!interface_name || !status) return -1;
        cw::Session session;
        if (!session.open()) return -1;
        std::string_view name = interface_name;
        bool done = true;
        if (name.find("bond") != std::string_view::npos)
          done = change_bond(broker, session.get(), requested_state, status);
        else if (name.find("eth") != std::string_view::npos)
          done = change_lan(broker, session.get(), interface_index & 0xFF, requested_state, status);
        if (!done) return -1;
        char text[16];
        std::snprintf(text, sizeof text, "%02d", requested_state);
        bmc::write_file(requested_state_file(interface_name), text);
        return 0;
      },
      [] { return -1; });
}
