// The LAN alert destinations of each channel: type, IPv4 (with MAC) and IPv6
// addresses.  Every destination of the table exists; an address entry
// carries its destination number only while the destination has an address
// of that family (not all zero), which is how the callers tell a PET
// destination's address family.

#include <cstring>

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// One row of lan_destinations in memory. The blobs start empty and have their fixed sizes (4, 6
// and 16 bytes) only after find has returned true, so the fill functions must not be given a fresh
// one.
struct Destination {
  int type = 0, ack_timeout = 0, retries = 0, gateway = 0;
  bmcsim::Bytes ipv4, mac, ipv6;
};

// Decides whether an address is set. An empty blob would also count as all zero, but find lets
// none through.
bool all_zero(const bmcsim::Bytes &b) {
  for (uint8_t x : b)
    if (x) return false;
  return true;
}

// The number of destinations is a setting of the BMC, the same for every channel, and is read
// afresh on each call. Destinations are numbered from 1 up to and including this value.
int destination_count(Database &db) {
  return static_cast<int>(bmcsim::setting(db, "lan_destinations"));
}

// Loads a destination, or returns false and leaves d untouched when there is no such row. It does
// not check the range itself; commands call check first and treat a false result afterwards as a
// damaged table.
bool find(Database &db, int channel, int index, Destination *d) {
  bmcsim::Statement s = db.query(
      "SELECT type, ack_timeout, retries, gateway_selector, ipv4, mac, ipv6 FROM "
      "lan_destinations WHERE channel = ? AND idx = ?",
      channel, index);
  if (!s.step()) return false;
  d->type = static_cast<int>(s.integer(0));
  d->ack_timeout = static_cast<int>(s.integer(1));
  d->retries = static_cast<int>(s.integer(2));
  d->gateway = static_cast<int>(s.integer(3));
  d->ipv4 = s.blob(4);
  d->mac = s.blob(5);
  d->ipv6 = s.blob(6);
  // fill_address and the IPv6 getter copy fixed byte counts with memcpy and rely on this check
  // instead of testing sizes again.
  if (d->ipv4.size() != 4 || d->mac.size() != 6 || d->ipv6.size() != 16)
    throw bmcsim::Error("damaged LAN destination");
  return true;
}

// 0 when the channel has a destination `index`, else the completion code.
int check(Database &db, int channel, int index) {
  // The channel is tested before the index, so an unknown channel gives IPMI_CC_INVALID_DATA_FIELD
  // whatever the index. Commands that cover a whole channel depend on the two codes being
  // different.
  if (db.integer("SELECT count(*) FROM lan_channels WHERE channel = ?", channel) == 0)
    return IPMI_CC_INVALID_DATA_FIELD;
  // With a setting of 4, indexes 1 to 4 pass, while 0 and 5 are out of range.
  if (index < 1 || index > destination_count(db)) return IPMI_CC_PARAM_OUT_OF_RANGE;
  return 0;
}

// The initialiser is positional, so its order must follow the member order of LanDestType_T.
// Unlike an address entry, a type entry carries its number whether or not an address is set.
void fill_type(const Destination &d, int index, LanDestType_T *out) {
  *out = LanDestType_T{static_cast<uint8_t>(index), static_cast<uint8_t>(d.type),
                       static_cast<uint8_t>(d.ack_timeout), static_cast<uint8_t>(d.retries)};
}

void fill_address(const Destination &d, int index, LanDestAddr_T *out) {
  *out = LanDestAddr_T{};
  out->SetSelector = all_zero(d.ipv4) ? 0 : static_cast<uint8_t>(index);
  // The format is IPv4 even when no address is set, so it cannot be used to tell whether there is
  // one; the selector does that.
  out->AddrFormat = LIBIPMI_DEST_ADDR_IPV4;
  out->GatewaySelector = static_cast<uint8_t>(d.gateway);
  std::memcpy(out->IPAddr, d.ipv4.data(), 4);
  std::memcpy(out->MACAddr, d.mac.data(), 6);
}

// Writes one family's address and leaves the other family and the MAC address alone. The format
// decides how many bytes are read, 4 or 16, so address must be that long. Writing all zeros clears
// the address in effect, since later reads then give selector 0.
int set_address(Database &db, int channel, int index, int format, const uint8_t *address) {
  if (int cc = check(db, channel, index)) return cc;
  if (format == LIBIPMI_DEST_ADDR_IPV4)
    db.run("UPDATE lan_destinations SET ipv4 = ? WHERE channel = ? AND idx = ?",
           bmcsim::Bytes(address, address + 4), channel, index);
  else if (format == LIBIPMI_DEST_ADDR_IPV6)
    db.run("UPDATE lan_destinations SET ipv6 = ? WHERE channel = ? AND idx = ?",
           bmcsim::Bytes(address, address + 16), channel, index);
  else
    return IPMI_CC_INVALID_DATA_FIELD;
  return 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_GetLANDestinationType_AddrTable(IPMISession *session, LanDestType_T *types,
                                               LanDestAddr_T *addresses, uint8_t *count,
                                               uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(types, addresses, count)) return LIBIPMI_E_FAILED;
    if (int cc = check(db, channel, 1); cc == IPMI_CC_INVALID_DATA_FIELD) return cc;
    int n = 0;
    for (int index = 1; index <= destination_count(db); ++index) {
      Destination d;
      // Every number up to the setting must have a row, so a gap is damaged data and is thrown
      // rather than skipped.
      if (!find(db, channel, index, &d)) throw bmcsim::Error("missing LAN destination");
      // Both arrays are filled in step: destination index sits at position index - 1 in each. The
      // caller must provide room for as many entries as the setting allows.
      fill_type(d, index, &types[n]);
      fill_address(d, index, &addresses[n]);
      ++n;
    }
    *count = static_cast<uint8_t>(n);
    return 0;
  });
}

int LIBIPMI_HL_GetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                          LanDestV6Addr_T *address, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    Destination d;
    // check must come before find: it turns a bad number into a completion code, so that a row
    // still missing afterwards can be treated as damage.
    if (int cc = check(db, channel, index)) return cc;
    if (!find(db, channel, index, &d)) throw bmcsim::Error("missing LAN destination");
    *address = LanDestV6Addr_T{};
    // The counterpart of the rule in fill_address, applied to the IPv6 address alone.
    address->SetSelector = all_zero(d.ipv6) ? 0 : index;
    address->AddrFormat = LIBIPMI_DEST_ADDR_IPV6;
    std::memcpy(address->IPv6Addr, d.ipv6.data(), 16);
    return 0;
  });
}

int LIBIPMI_HL_SetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                                     uint8_t type, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // Without this check an unknown destination would match no row in the UPDATE and be reported
    // as success.
    if (int cc = check(db, channel, index)) return cc;
    db.run("UPDATE lan_destinations SET type = ? WHERE channel = ? AND idx = ?", type, channel,
           index);
    return 0;
  });
}

int LIBIPMI_HL_SetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                        uint8_t format, const uint8_t *address, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    // set_address would also take the IPv6 format and then read 16 bytes. Refusing it here
    // guarantees that this command reads no more than 4 bytes from address.
    if (format != LIBIPMI_DEST_ADDR_IPV4) return int{IPMI_CC_INVALID_DATA_FIELD};
    return set_address(db, channel, index, format, address);
  });
}

int LIBIPMI_HL_SetLANDestinationV6Address(IPMISession *session, uint8_t channel, uint8_t index,
                                          uint8_t format, const uint8_t *address, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    // The mirror of the IPv4 command: with IPv4 refused, set_address takes its 16-byte branch.
    if (format != LIBIPMI_DEST_ADDR_IPV6) return int{IPMI_CC_INVALID_DATA_FIELD};
    return set_address(db, channel, index, format, address);
  });
}

int LIBIPMI_HL_GetNumOfLANDestinationEntries(IPMISession *session, uint8_t channel, uint8_t *count,
                                             int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(count)) return LIBIPMI_E_FAILED;
    // As in the table command, only an unknown channel is an error; a setting of 0 is a valid
    // answer of 0.
    if (int cc = check(db, channel, 1); cc == IPMI_CC_INVALID_DATA_FIELD) return cc;
    *count = static_cast<uint8_t>(destination_count(db));
    return 0;
  });
}

int LIBIPMI_HL_GetLANDestinationType(IPMISession *session, uint8_t channel, uint8_t index,
                                     LanDestType_T *type, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(type)) return LIBIPMI_E_FAILED;
    Destination d;
    if (int cc = check(db, channel, index)) return cc;
    if (!find(db, channel, index, &d)) throw bmcsim::Error("missing LAN destination");
    fill_type(d, index, type);
    return 0;
  });
}

int LIBIPMI_HL_GetLANDestinationAddress(IPMISession *session, uint8_t channel, uint8_t index,
                                        LanDestAddr_T *address, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    Destination d;
    if (int cc = check(db, channel, index)) return cc;
    if (!find(db, channel, index, &d)) throw bmcsim::Error("missing LAN destination");
    // fill_address overwrites the whole structure, so nothing the caller had in it survives.
    fill_address(d, index, address);
    return 0;
  });
}
