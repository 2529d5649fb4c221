// What the network classes share: the LAN channel walk, by which each of
// them finds the BMC's LAN interfaces (or its bond), their IPMI LAN channels
// and interface names; an IPMI session and a data-store handle held for one
// operation; the address texts; and the keys of the BMC-scoped classes.
//
// The walk reads the bond status first.  While bonding is on the bond is
// the only interface; otherwise the LAN list gives the interfaces, their
// channels read first, then their names.  Read failures are not reported:
// they leave zeros (no bond, no interfaces, channel 0, an empty name).  The
// LAN list holds at most LIBIPMI_MAX_LAN_INTERFACES entries, so a larger
// count from the BMC is cut to that: the walk never reads past the list.

#ifndef NETWORK_NETWORK_H
#define NETWORK_NETWORK_H

#include <cstdint>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "IpmiSession.h"
#include "libbmccmd/lan.h"

namespace net {

constexpr const char *kBmcSystemClass = "CIM_SPComputerSystem";
constexpr int kTimeout = 30;
constexpr uint8_t kStatic = LIBIPMI_IP_SOURCE_STATIC;
constexpr uint8_t kDhcp = LIBIPMI_IP_SOURCE_DHCP;

struct LanInterface {
  uint8_t index = 0;
  uint8_t channel = 0;
  char name[LIBIPMI_LAN_IFNAME_SIZE] = {};
};

struct LanChannels {
  bool bond = false;  // the one interface is the bond
  int count = 0;
  LanInterface interfaces[LIBIPMI_MAX_LAN_INTERFACES];
};

// Runs the walk on an open session; with_names false leaves the names out.
LanChannels walk_lan_channels(IPMISession *session, bool with_names = true);

// An IPMI session for one operation, closed when it goes out of scope.
class Session {
 public:
  Session() : open_(CreateIPMISession(&session_) == 0) {}
  ~Session() {
    if (open_) CloseIPMISession(&session_);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  bool open() const { return open_; }
  IPMISession *get() { return &session_; }

 private:
  IPMISession session_{};
  bool open_ = false;
};

// A main-store handle for one operation, closed when it goes out of scope.
class Store {
 public:
  Store() : open_(PH_CreateDBHandle(&handle_) == 0) {}
  ~Store() {
    if (open_) PH_CloseDBHandle(handle_);
  }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  bool open() const { return open_; }
  DBHandle get() const { return handle_; }

 private:
  DBHandle handle_ = nullptr;
  bool open_ = false;
};

// Address texts (64 bytes): dotted decimal, compressed IPv6, and the MAC
// address as twelve upper-case hexadecimal digits.
void ipv4_text(const uint8_t *address, char (&out)[64]);
void ipv6_text(const uint8_t *address, char (&out)[64]);
void mac_text(const uint8_t *mac, char (&out)[64]);

// The channel number and the IP version written into an IP endpoint's Name
// ("...*Channel-<channel>*<interface>-<version>"): the decimal digits after
// "Channel-" up to the next '*', and the one character after the last '-'.
bool endpoint_channel(const char *name, int *channel);
bool endpoint_version(const char *name, char *version);

// Key fields shared by the BMC-scoped classes.
template <class R>
void set_bmc_scope(R &r, const char *creation_class, const char *system_name) {
  cw::copy_text(r.SystemCreationClassName, kBmcSystemClass);
  cw::copy_text(r.CreationClassName, creation_class);
  cw::copy_text(r.SystemName, system_name);
}

// The key lists: endpoints and services are named by Name, logical devices
// by DeviceID, each within the BMC.
template <class R>
inline constexpr cw::Key<R> endpoint_keys[] = {
    cw::key<&R::Name>("Name"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
};
template <class R>
inline constexpr cw::Key<R> device_keys[] = {
    cw::key<&R::DeviceID>("DeviceID"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
};

// Appends one zeroed record; nullptr (array and count untouched) when
// memory runs out.
template <class R>
R *append(R **array, int *count) {
  R *r = cw::grow(array, count, 1);
  if (r) *count = (*count < 0 ? 0 : *count) + 1;
  return r;
}

}  // namespace net

#endif  // NETWORK_NETWORK_H
