// What the network classes share: the LAN channel walk, by which each of
// them finds the BMC's LAN interfaces (or its bond), their IPMI LAN channels
// and interface names; the address texts; the parts of an IP endpoint's
// Name; and the keys of the BMC-scoped classes.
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
#include <cstdlib>

#include "ClassModule.h"
#include "ScopedAccess.h"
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

// Appends one record per row of a store table: read(handle, &count, &rows)
// fetches the rows, set(record, row, ordinal from 1) writes each record.
// -1 when the store cannot be opened or read, or memory runs out (the
// caller's array and count then stay as they were).
template <class R, class Row, class Read, class Set>
int append_store_rows(R **array, int *count, Read &&read, Set &&set) {
  cw::Store store;
  if (!store.open()) return -1;
  Row *rows = nullptr;
  int n = 0;
  int result = -1;
  if (read(store.get(), &n, &rows) == 0) {
    R *first = n > 0 ? cw::append_records(array, count, n) : nullptr;
    if (n <= 0 || first) {
      for (int i = 0; i < n; ++i) set(first[i], rows[i], i + 1);
      result = 0;
    }
  }
  std::free(rows);
  return result;
}

// The value of a property among a ModifyInstance's changed properties, or
// nullptr when it is not among them.
const CMPIData *changed_value(const DefaultList &changed, const char *name);

// A fixed-width text published whenever it is asked for, as "" when empty.
template <auto M>
constexpr cw::Property<cw::record_of<M>> text_or_empty(const char *name) {
  using R = cw::record_of<M>;
  return {name, [](const CMPIBroker *, const CMPIInstance *inst, const char *n, const void *r) {
            CMPIValue v;
            v.chars = const_cast<char *>(static_cast<const R *>(r)->*M);
            return cw::set_value(inst, n, v, CMPI_chars);
          }};
}

}  // namespace net

#endif  // NETWORK_NETWORK_H
