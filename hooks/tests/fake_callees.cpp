// The recording stand-ins of the base hooks' callees (see
// fake_callees.h), with the exact signatures of the platform libraries.

#include "fake_callees.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "svcconf.h"
#include "zoqhooks.h"

namespace fake {
namespace {

// These three containers belong to the whole test program, so whatever one test logs, scripts or
// names stays in place for the next one until reset() clears it.
std::vector<std::string> g_log;
// Keyed by the bare function name, the same text that record() receives from __func__. A script
// under a misspelt name is never used, and the function then answers 0.
std::map<std::string, std::deque<int>> g_scripts;
// Keyed by address alone, so an object and its first member cannot carry different names: the
// later name() wins.
std::map<const void *, std::string> g_names;

// One logged argument.
struct Arg {
  std::string text;
  // A char pointer lands here too, so a string argument logs under its given name and not by its
  // contents. The name is copied into text, which keeps logged lines unchanged when the pointer is
  // renamed later.
  Arg(const void *p) {  // NOLINT: pointers and numbers log alike
    auto it = g_names.find(p);
    text = !p ? "null" : it == g_names.end() ? "?" : it->second;
  }
  Arg(long long n) : text(std::to_string(n)) {}  // NOLINT
  Arg(int n) : text(std::to_string(n)) {}        // NOLINT
  Arg(unsigned n) : text(std::to_string(n)) {}   // NOLINT
  // std::to_string sees the byte promoted to int, so the value 131 logs as "131" and not as a
  // character.
  Arg(uint8_t n) : text(std::to_string(n)) {}    // NOLINT
};

// Builds the log line, then answers the next scripted result. With {7, 0} scripted for a function,
// its first call answers 7, the second 0, and later ones 0 because the queue has run out.
int record(const std::string &function, std::initializer_list<Arg> args) {
  std::string line = function + "(";
  bool first = true;
  for (const Arg &a : args) {
    line += (first ? "" : ",") + a.text;
    first = false;
  }
  // The line is logged before a result is chosen, so a call that is told to fail appears in the
  // log like a successful one.
  g_log.push_back(line + ")");
  // operator[] creates an empty queue for a function nobody scripted, which the next line turns
  // into the default answer 0.
  auto &results = g_scripts[function];
  if (results.empty()) return 0;
  int r = results.front();
  results.pop_front();
  return r;
}

}  // namespace

void reset() {
  g_log.clear();
  g_scripts.clear();
  // Clearing the names means that objects named earlier log as "?" until they are named again, so
  // name() has to come after reset().
  g_names.clear();
}
// This is a reference to the live log, not a snapshot: later calls appear in it and reset()
// empties it.
const std::vector<std::string> &log() { return g_log; }
void script(const std::string &function, std::vector<int> results) {
  // Assignment replaces the queue, so results left over from an earlier script() for the same
  // function are dropped and not played first.
  g_scripts[function] = std::deque<int>(results.begin(), results.end());
}
void name(const void *pointer, const std::string &text) { g_names[pointer] = text; }

}  // namespace fake

using fake::record;

// ---- libbmccmd ---------------------------------------------------------------

int LIBIPMI_Create_IPMI_Local_Session(IPMISession *s, const char *user, const char *password,
                                      uint8_t *privilege, uint32_t reserved, uint8_t auth_type,
                                      int timeout) {
  return record(__func__, {s, user, password, privilege, reserved, auth_type, timeout});
}
int LIBIPMI_HL_AddUser(IPMISession *s, const char *name, const char *password, uint8_t *id,
                       uint8_t privilege, uint8_t enable, int timeout) {
  return record(__func__, {s, name, password, id, privilege, enable, timeout});
}
int LIBIPMI_HL_ModUser(IPMISession *s, uint8_t id, uint8_t set_password, const char *name,
                       const char *password, uint8_t privilege, uint8_t privilege2, uint8_t enable,
                       uint8_t set_name, uint8_t new_user, int timeout) {
  // All eleven arguments are logged in declaration order. The byte parameters have been narrowed
  // by the time they arrive, so the log shows what a real callee would receive.
  return record(__func__, {s, id, set_password, name, password, privilege, privilege2, enable,
                           set_name, new_user, timeout});
}
int LIBIPMI_HL_GetVlanStatus(IPMISession *s, uint8_t *enabled, uint16_t *id, uint8_t *priority,
                             uint8_t channel, int timeout) {
  return record(__func__, {s, enabled, id, priority, channel, timeout});
}
int LIBIPMI_HL_GetLANDestinationType_AddrTable(IPMISession *s, LanDestType_T *types,
                                               LanDestAddr_T *addresses, uint8_t *count,
                                               uint8_t channel, int timeout) {
  return record(__func__, {s, types, addresses, count, channel, timeout});
}
int LIBIPMI_HL_GetIPv4NetworkCfg(IPMISession *s, uint8_t *source, uint8_t *address,
                                 uint8_t *netmask, uint8_t *gateway, uint8_t channel, int timeout) {
  return record(__func__, {s, source, address, netmask, gateway, channel, timeout});
}
int LIBIPMI_HL_GetIPv6NetworkCfg(IPMISession *s, uint8_t *source, uint8_t *address, uint8_t *prefix,
                                 uint8_t *gateway, uint8_t channel, int timeout) {
  return record(__func__, {s, source, address, prefix, gateway, channel, timeout});
}
int IPMICMD_ZOQGetEmailDest(IPMISession *s, uint8_t index, uint8_t *user_id, char *subject,
                            char *message, uint8_t channel, int timeout) {
  return record(__func__, {s, index, user_id, subject, message, channel, timeout});
}
int IPMICMD_ZOQSetEmailDest(IPMISession *s, uint8_t index, uint8_t user_id, const char *subject,
                            const char *message, uint8_t channel, int timeout) {
  return record(__func__, {s, index, user_id, subject, message, channel, timeout});
}

// DNS: every record command has the shape (session, record, time-out).
#define FAKE_DNS_RECORD(function, type)                      \
  int function(IPMISession *s, type *record_, int timeout) { \
    return record(#function, {s, record_, timeout});         \
  }
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQGetDNSSetting, DNSSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQSetDNSSetting, const DNSSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQGetDNSDomainSetting, DNSDomainSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQSetDNSDomainSetting, const DNSDomainSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQGetDNSHostSetting, DNSHostSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQSetDNSHostSetting, const DNSHostSetting_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQGetDNSRegister, DNSRegister_T)
FAKE_DNS_RECORD(LIBIPMI_HL_ZOQSetDNSRegister, const DNSRegister_T)
#undef FAKE_DNS_RECORD

int LIBIPMI_HL_ZOQGetDNSIPAddress(IPMISession *s, uint8_t index, uint8_t *address, uint8_t *length,
                                  int timeout) {
  return record(__func__, {s, index, address, length, timeout});
}
int LIBIPMI_HL_ZOQSetDNSIPAddress(IPMISession *s, uint8_t index, const uint8_t *address,
                                  uint8_t length, int timeout) {
  return record(__func__, {s, index, address, length, timeout});
}
int LIBIPMI_HL_ZOQSetDNSRestart(IPMISession *s, int timeout) {
  return record(__func__, {s, timeout});
}
// A successful block read fills the block with its number's digit, so a
// test sees which blocks were written.
int LIBIPMI_HL_ZOQGetDNSDomainName(IPMISession *s, uint8_t block, char *name, int timeout) {
  // The result decides whether the buffer is touched: with 0, block 2 becomes 64 characters '2'
  // with no terminating null, while a scripted failure leaves the caller's bytes as they were. The
  // domain name test relies on both.
  int r = record(__func__, {s, block, name, timeout});
  if (r == 0 && name) std::memset(name, '0' + block, LIBIPMI_DNS_DOMAIN_BLOCK_SIZE);
  return r;
}
int LIBIPMI_HL_ZOQSetDNSDomainName(IPMISession *s, uint8_t block, const char *name, int timeout) {
  return record(__func__, {s, block, name, timeout});
}

// ---- the other platform libraries ---------------------------------------------

int GetIMG1FWInfo(FWImageInfo *info, int image) { return record(__func__, {info, image}); }
// Each image has its own function, so the log shows which of the two a hook picked as well as the
// image number it passed.
int GetIMG2FWInfo(FWImageInfo *info, int image) { return record(__func__, {info, image}); }
int nwSetNWExtIPCfg(const NWExtIPCfg *cfg, int if_index, int ipv6) {
  return record(__func__, {cfg, if_index, ipv6});
}
int PrepareFlashArea(int area, int dual_image) { return record(__func__, {area, dual_image}); }
int VerifyFirmwareImage(char *work_area, int offset, int options) {
  return record(__func__, {work_area, offset, options});
}
int StartImageFlash(int image, int preserve, int verify, int reserved1, int reserved2) {
  return record(__func__, {image, preserve, verify, reserved1, reserved2});
}
int GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia, int power_save) {
  return record(__func__, {cfg, lmedia, rmedia, power_save});
}
int SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int power_save) {
  return record(__func__, {cfg, lmedia, rmedia, power_save});
}
int GetRMediaCfg(RMediaCfg *cfg) { return record(__func__, {cfg}); }
// The unscripted answer 0 lets the service configuration hook go on to getNotEditableData.
// Scripting 1 makes it stop after this call. Nothing is stored in value either way.
int isNotApplicable(const uint8_t *field, int state, int *value) {
  return record(__func__, {field, state, value});
}
int getNotEditableData(const uint8_t *field, int state, int *value) {
  return record(__func__, {field, state, value});
}
