// Base hooks: the DNS client.  The command library's DNS commands take the
// time-out the hooks add (applying a change restarts the client), and any
// failure of theirs is reported as -1.

#include "zoqhooks/dns.h"

namespace {

// Runs the DNS client commands with one shared time-out and reduces their results to 0 or -1. Most
// hooks pass a single command's result through this function, so a library result of 5 reaches the
// caller as -1 and the original code is lost. The domain name hooks instead go through by_blocks,
// which calls the command once per block and already answers 0 or -1. No state is kept between
// calls.
int outcome(int result) { return result == 0 ? 0 : -1; }

// Moves the 256-byte name as its four 64-byte blocks, in order; the first
// failing block stops the transfer.
template <class Name, class Command>
int by_blocks(IPMISession *session, Name *name, Command command) {
  // Blocks are numbered from 1 because the same number is sent to the command, and the last one is
  // included in the loop.
  for (uint8_t block = 1; block <= LIBIPMI_DNS_DOMAIN_BLOCKS; ++block) {
    // The offset needs block - 1: with 64-byte blocks, block 1 starts at 0 and block 3 at 128. A
    // null name stays null for each block, which avoids arithmetic on a null pointer.
    Name *part = name ? name + LIBIPMI_DNS_DOMAIN_BLOCK_SIZE * (block - 1) : nullptr;
    // Blocks handled before a failure are not undone, so after -1 the earlier part of the name may
    // already have been transferred.
    if (command(session, block, part, ZOQ_DNS_TIMEOUT) != 0) return -1;
  }
  return 0;
}

}  // namespace

int ZOQ_GetDNSSetting(IPMISession *session, DNSSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQGetDNSSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_SetDNSSetting(IPMISession *session, const DNSSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQSetDNSSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_GetDNSDomainSetting(IPMISession *session, DNSDomainSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQGetDNSDomainSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_SetDNSDomainSetting(IPMISession *session, const DNSDomainSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQSetDNSDomainSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_GetDNSHostSetting(IPMISession *session, DNSHostSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQGetDNSHostSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_SetDNSHostSetting(IPMISession *session, const DNSHostSetting_T *setting) {
  return outcome(LIBIPMI_HL_ZOQSetDNSHostSetting(session, setting, ZOQ_DNS_TIMEOUT));
}
int ZOQ_GetDNSRegister(IPMISession *session, DNSRegister_T *reg) {
  return outcome(LIBIPMI_HL_ZOQGetDNSRegister(session, reg, ZOQ_DNS_TIMEOUT));
}
int ZOQ_SetDNSRegister(IPMISession *session, const DNSRegister_T *reg) {
  return outcome(LIBIPMI_HL_ZOQSetDNSRegister(session, reg, ZOQ_DNS_TIMEOUT));
}

int ZOQ_GetDNSIPAddress(IPMISession *session, uint8_t index, uint8_t *address, uint8_t *length) {
  return outcome(LIBIPMI_HL_ZOQGetDNSIPAddress(session, index, address, length, ZOQ_DNS_TIMEOUT));
}
int ZOQ_SetDNSIPAddress(IPMISession *session, uint8_t index, const uint8_t *address,
                        uint8_t length) {
  return outcome(LIBIPMI_HL_ZOQSetDNSIPAddress(session, index, address, length, ZOQ_DNS_TIMEOUT));
}

int ZOQ_SetDNSRestart(IPMISession *session) {
  return outcome(LIBIPMI_HL_ZOQSetDNSRestart(session, ZOQ_DNS_TIMEOUT));
}

// Name is deduced as char here and as const char in the setter, which lets one template serve both
// directions. The buffer must have room for all four blocks, and no terminator is added after
// them.
int ZOQ_GetDNSDomainName(IPMISession *session, char *name) {
  return by_blocks(session, name, LIBIPMI_HL_ZOQGetDNSDomainName);
}
int ZOQ_SetDNSDomainName(IPMISession *session, const char *name) {
  return by_blocks(session, name, LIBIPMI_HL_ZOQSetDNSDomainName);
}
