// IPv4 and IPv6 configuration of the BMC's LAN channels.  A change of
// address source runs the channel's DHCP client model (sim/dhcp.h); the
// IPv6 address commands work on the channel's configured address.

#include <cstring>
#include <string>

#include "cmd/command.h"
#include "sim/dhcp.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// True only when exactly one row carries this channel number. The setters call it first because an
// SQL UPDATE that matches no row still succeeds, so a wrong channel number would otherwise be
// reported as success.
bool channel_exists(Database &db, int channel) {
  return db.integer("SELECT count(*) FROM lan_channels WHERE channel = ?", channel) == 1;
}

// Copies one address column of a channel (4 or 16 bytes).
bool read_address(Database &db, const char *column, int channel, uint8_t *out, size_t size) {
  // A column name cannot be bound as a parameter, so it is spliced into the SQL text. It has to be
  // a literal from the calling code; the channel number is still bound.
  bmcsim::Statement s =
      db.query("SELECT " + std::string(column) + " FROM lan_channels WHERE channel = ?", channel);
  // No row means the channel does not exist, and out is left untouched.
  if (!s.step()) return false;
  bmcsim::Bytes bytes = s.blob(0);
  // The size is checked before the copy, so a blob of the wrong length neither overruns the
  // caller's buffer nor reads past the stored bytes. This is a damaged table rather than a bad
  // request, hence an exception instead of a completion code.
  if (bytes.size() != size) throw bmcsim::Error("damaged address");
  std::memcpy(out, bytes.data(), size);
  return true;
}

// Shared by the setters that store a raw blob in lan_channels. Returns 0 or the completion code
// for an unknown channel, which the commands pass straight on. The length of value is not checked
// here, so callers must build it with the 4 or 16 bytes that read_address later insists on.
int write_column(Database &db, const char *column, int channel, const bmcsim::Bytes &value) {
  if (!channel_exists(db, channel)) return IPMI_CC_INVALID_DATA_FIELD;
  db.run("UPDATE lan_channels SET " + std::string(column) + " = ? WHERE channel = ?", value,
         channel);
  return 0;
}

// Static and DHCP are the two sources a caller may select; every other value is refused before the
// DHCP model is asked to switch.
bool valid_source(int source) {
  return source == LIBIPMI_IP_SOURCE_STATIC || source == LIBIPMI_IP_SOURCE_DHCP;
}

// A subnet mask is a run of one bits followed by zero bits.
bool contiguous(const uint8_t *mask) {
  // The bytes are in network order, so the first one becomes the top byte. Each is widened to
  // uint32_t before the shift, since shifting a promoted int by 24 could reach its sign bit.
  uint32_t m = uint32_t{mask[0]} << 24 | uint32_t{mask[1]} << 16 | uint32_t{mask[2]} << 8 | mask[3];
  return (~m & (~m + 1)) == 0;
}

bmcsim::Bytes bytes_of(const uint8_t *p, size_t n) { return bmcsim::Bytes(p, p + n); }

// The slot of the channel's configured (static or leased) IPv6 address,
// made as a static "::" when the channel has none.
long long configured_slot(Database &db, int channel) {
  // Addresses of other kinds share the table and are skipped. With several candidates the lowest
  // slot wins, the same choice LIBIPMI_HL_GetIPv6NetworkCfg makes, so a set followed by a get
  // concerns the same row.
  bmcsim::Statement s = db.query(
      "SELECT slot FROM ipv6_addresses WHERE channel = ? AND kind IN ('static', 'dhcp') "
      "ORDER BY slot LIMIT 1",
      channel);
  if (s.step()) return s.integer(0);
  // The new slot goes after the highest one used by an address of whatever kind, so it cannot
  // collide. With slots 0 and 1 taken it is 2; with no rows max() is NULL, coalesce gives -1, and
  // the slot is 0.
  long long slot = db.integer(
      "SELECT coalesce(max(slot), -1) + 1 FROM ipv6_addresses WHERE channel = ?", channel);
  db.run(
      "INSERT INTO ipv6_addresses(channel, slot, address, prefix, kind) "
      "VALUES(?, ?, zeroblob(16), 64, 'static')",
      channel, slot);
  return slot;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_GetIPv4Address(IPMISession *session, uint8_t *address, uint8_t channel,
                              int timeout) {
  // __func__ is evaluated here, outside the lambda, so it names this command; inside the lambda it
  // would name the call operator.
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    return read_address(db, "ipv4_address", channel, address, 4) ? 0
                                                                 : int{IPMI_CC_INVALID_DATA_FIELD};
  });
}

int LIBIPMI_HL_SetIPv4Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    return write_column(db, "ipv4_address", channel, bytes_of(address, 4));
  });
}

int LIBIPMI_HL_SetIPv4NetMask(IPMISession *session, const uint8_t *netmask, uint8_t channel,
                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(netmask)) return LIBIPMI_E_FAILED;
    // The shape of the mask is checked before the channel, and nothing is written when it fails.
    if (!contiguous(netmask)) return int{IPMI_CC_INVALID_DATA_FIELD};
    return write_column(db, "ipv4_netmask", channel, bytes_of(netmask, 4));
  });
}

int LIBIPMI_HL_SetIPv4Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(gateway)) return LIBIPMI_E_FAILED;
    return write_column(db, "ipv4_gateway", channel, bytes_of(gateway, 4));
  });
}

int LIBIPMI_HL_GetIPv4Source(IPMISession *session, uint8_t *source, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(source)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s =
        db.query("SELECT ipv4_source FROM lan_channels WHERE channel = ?", channel);
    // The code is wrapped in int{} because every return of a lambda without a declared return type
    // must deduce the same type.
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *source = static_cast<uint8_t>(s.integer(0));
    return 0;
  });
}

int LIBIPMI_HL_SetIPv4Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // Both checks come before the switch, so switch_ipv4_source runs only for an existing channel
    // and a known source.
    if (!valid_source(source) || !channel_exists(db, channel))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::switch_ipv4_source(db, channel, source);
    return 0;
  });
}

int LIBIPMI_HL_GetIPv4NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                 uint8_t *netmask, uint8_t *gateway, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(source, address, netmask, gateway)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s =
        db.query("SELECT ipv4_source FROM lan_channels WHERE channel = ?", channel);
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *source = static_cast<uint8_t>(s.integer(0));
    // The results of these three reads can be ignored: the query above has already shown that the
    // channel's row exists, and a blob of the wrong size throws.
    read_address(db, "ipv4_address", channel, address, 4);
    read_address(db, "ipv4_netmask", channel, netmask, 4);
    read_address(db, "ipv4_gateway", channel, gateway, 4);
    return 0;
  });
}

int LIBIPMI_HL_GetIPv6NetworkCfg(IPMISession *session, uint8_t *source, uint8_t *address,
                                 uint8_t *prefix, uint8_t *gateway, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(source, address, prefix, gateway)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s =
        db.query("SELECT ipv6_source FROM lan_channels WHERE channel = ?", channel);
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *source = static_cast<uint8_t>(s.integer(0));
    // The gateway is a column of the channel, while addresses have a table of their own, so this
    // command needs two lookups.
    read_address(db, "ipv6_gateway", channel, gateway, 16);
    // A channel without a static or leased address is not an error: it reports "::" with prefix 0.
    // Unlike the setters, this read does not go through configured_slot, so it never creates a
    // row.
    std::memset(address, 0, 16);
    *prefix = 0;
    bmcsim::Statement a = db.query(
        "SELECT address, prefix FROM ipv6_addresses WHERE channel = ? AND kind IN ('static', "
        "'dhcp') ORDER BY slot LIMIT 1",
        channel);
    if (a.step()) {
      bmcsim::Bytes bytes = a.blob(0);
      if (bytes.size() != 16) throw bmcsim::Error("damaged IPv6 address");
      std::memcpy(address, bytes.data(), 16);
      *prefix = static_cast<uint8_t>(a.integer(1));
    }
    return 0;
  });
}

int LIBIPMI_HL_GetAllIPv6Addresses(IPMISession *session, uint8_t channel, IPv6AddressBlock_T *block,
                                   uint8_t *count, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(block, count)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s =
        db.query("SELECT ipv6_source FROM lan_channels WHERE channel = ?", channel);
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *block = IPv6AddressBlock_T{};
    // The block was value-initialised just before, so entries beyond the count stay zero.
    block->Source = static_cast<uint8_t>(s.integer(0));
    uint8_t n = 0;
    // Lists addresses of every kind, in the order shared through kIpv6AddressOrder. The count is
    // tested before step(), so the loop stops at LIBIPMI_MAX_IPV6_ADDRESSES without writing past
    // the block's arrays; further rows are left out silently.
    for (bmcsim::Statement a =
             db.query("SELECT address, prefix FROM ipv6_addresses WHERE channel = ? ORDER BY " +
                          std::string(bmcsim::kIpv6AddressOrder),
                      channel);
         n < LIBIPMI_MAX_IPV6_ADDRESSES && a.step(); ++n) {
      bmcsim::Bytes bytes = a.blob(0);
      if (bytes.size() != 16) throw bmcsim::Error("damaged IPv6 address");
      std::memcpy(block->Address[n], bytes.data(), 16);
      block->Prefix[n] = static_cast<uint8_t>(a.integer(1));
    }
    *count = n;
    return 0;
  });
}

int LIBIPMI_HL_SetIPv6Source(IPMISession *session, uint8_t source, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!valid_source(source) || !channel_exists(db, channel))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::switch_ipv6_source(db, channel, source);
    return 0;
  });
}

int LIBIPMI_HL_SetIPv6Address(IPMISession *session, const uint8_t *address, uint8_t channel,
                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(address)) return LIBIPMI_E_FAILED;
    if (!channel_exists(db, channel)) return int{IPMI_CC_INVALID_DATA_FIELD};
    // The arguments are evaluated before the UPDATE runs, so configured_slot has already inserted
    // a row if the channel had none. Setting an address also turns a leased row into a static one,
    // while its prefix is kept.
    db.run("UPDATE ipv6_addresses SET address = ?, kind = 'static' WHERE channel = ? AND slot = ?",
           bytes_of(address, 16), channel, configured_slot(db, channel));
    return 0;
  });
}

int LIBIPMI_HL_SetIPv6Prefix(IPMISession *session, uint8_t prefix, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // 128 is the full length of an IPv6 address; 0 is accepted. The channel must be checked before
    // configured_slot, which would otherwise insert an address for a channel that does not exist.
    if (prefix > 128 || !channel_exists(db, channel)) return int{IPMI_CC_INVALID_DATA_FIELD};
    // On a channel without an address, a prefix of 48 first creates a static "::" with prefix 64
    // and then changes that to 48. The kind is left as it is, so a leased address stays leased.
    db.run("UPDATE ipv6_addresses SET prefix = ? WHERE channel = ? AND slot = ?", prefix, channel,
           configured_slot(db, channel));
    return 0;
  });
}

int LIBIPMI_HL_SetIPv6Gateway(IPMISession *session, const uint8_t *gateway, uint8_t channel,
                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(gateway)) return LIBIPMI_E_FAILED;
    return write_column(db, "ipv6_gateway", channel, bytes_of(gateway, 16));
  });
}
