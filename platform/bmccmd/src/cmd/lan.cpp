// The BMC's LAN interfaces: the list, names, channels, enable state and
// bonding; and per channel the MAC address, PHY and VLAN.

#include <cstring>

#include "cmd/command.h"
#include "sim/dhcp.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// The row of interface `index`, or false.
bool find_interface(Database &db, int index, std::string *name, int *channel, int *enable) {
  // The lookup is by the interface's idx, not by its channel number; the two are separate columns.
  bmcsim::Statement s =
      db.query("SELECT name, channel, enable FROM lan_interfaces WHERE idx = ?", index);
  if (!s.step()) return false;
  // Each output may be null when the caller does not need it. With all three null the function is
  // a plain existence test, as in LIBIPMI_HL_SetLANEnable.
  if (name) *name = s.text(0);
  if (channel) *channel = static_cast<int>(s.integer(1));
  if (enable) *enable = static_cast<int>(s.integer(2));
  return true;
}

// There is one bond, kept as record 0 under "bond". LIBIPMI_HL_SetBondEnable must store under the
// same key for this to see its change.
bool read_bond(Database &db, BondConfig_T *config) {
  return bmcsim::get_record(db, "bond", 0, config);
}

// The BMC stays reachable while the bond is on or an Ethernet interface is
// enabled; a change that would leave it without either is refused.
bool reachable(Database &db) {
  BondConfig_T bond{};
  // A missing bond record counts as a bond that is off, and the decision falls to the interfaces.
  if (read_bond(db, &bond) && bond.Enable) return true;
  // The bond has a row in this table too, which is left out so that its own enable value cannot
  // stand in for an Ethernet interface. Every non-zero enable value counts as enabled.
  return db.integer("SELECT count(*) FROM lan_interfaces WHERE is_bond = 0 AND enable != 0") > 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_IsBondEnabled(IPMISession *session, BondStatus_T *status, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(status)) return LIBIPMI_E_FAILED;
    BondConfig_T bond{};
    *status = BondStatus_T{};
    // The status was cleared first, so with the bond off or its record missing the command still
    // succeeds and reports Enabled and BondIndex as 0. The index is therefore meaningful only
    // while Enabled is 1.
    if (read_bond(db, &bond) && bond.Enable) {
      status->Enabled = 1;
      status->BondIndex = bond.BondIndex;
    }
    return 0;
  });
}

// Reports the Ethernet interfaces without the bond. The caller's indexes array needs room for
// LIBIPMI_MAX_LAN_INTERFACES entries, since no size is passed in; entries from count onwards are
// not written.
int LIBIPMI_HL_GetLANCount(IPMISession *session, uint8_t *count, uint8_t *indexes, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(count, indexes)) return LIBIPMI_E_FAILED;
    uint8_t n = 0;
    for (bmcsim::Statement s =
             db.query("SELECT idx FROM lan_interfaces WHERE is_bond = 0 ORDER BY idx");
         n < LIBIPMI_MAX_LAN_INTERFACES && s.step();)
      indexes[n++] = static_cast<uint8_t>(s.integer(0));
    *count = n;
    return 0;
  });
}

int LIBIPMI_HL_GetChannelNum(IPMISession *session, uint8_t index, uint8_t *channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(channel)) return LIBIPMI_E_FAILED;
    // find_interface fills an int, so the value goes through a local and is narrowed only after
    // success; the caller's byte stays unchanged for an unknown index.
    int c = 0;
    if (!find_interface(db, index, nullptr, &c, nullptr)) return int{IPMI_CC_INVALID_DATA_FIELD};
    *channel = static_cast<uint8_t>(c);
    return 0;
  });
}

int LIBIPMI_HL_GetLANIndex(IPMISession *session, uint8_t index, char *name, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(name)) return LIBIPMI_E_FAILED;
    std::string found;
    if (!find_interface(db, index, &found, nullptr, nullptr))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    // The caller's buffer must hold LIBIPMI_LAN_IFNAME_SIZE bytes, as that size is assumed rather
    // than passed in.
    bmcsim::copy_text(name, LIBIPMI_LAN_IFNAME_SIZE, found);
    return 0;
  });
}

int LIBIPMI_HL_GetLANEnable(IPMISession *session, uint8_t index, uint8_t *enable, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(enable)) return LIBIPMI_E_FAILED;
    int e = 0;
    if (!find_interface(db, index, nullptr, nullptr, &e)) return int{IPMI_CC_INVALID_DATA_FIELD};
    *enable = static_cast<uint8_t>(e);
    return 0;
  });
}

int LIBIPMI_HL_SetLANEnable(IPMISession *session, uint8_t index, uint8_t enable, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // Accepts enable values 0 to 3. The interface must be looked up first because the UPDATE would
    // succeed even when no row matched.
    if (enable > 3 || !find_interface(db, index, nullptr, nullptr, nullptr))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    // The new state is written before the test because reachable reads the tables. With the bond
    // off and a single interface enabled, setting that one to 0 makes its count 0, and the command
    // answers IPMI_CC_ILLEGAL_IN_STATE.
    db.run("UPDATE lan_interfaces SET enable = ? WHERE idx = ?", enable, index);
    return reachable(db) ? 0 : int{IPMI_CC_ILLEGAL_IN_STATE};
  });
}

int LIBIPMI_HL_GetBondEnable(IPMISession *session, uint8_t bond_number, BondConfig_T *config,
                             int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(config)) return LIBIPMI_E_FAILED;
    // Number 0 is the sole bond, matching the record read_bond loads.
    if (bond_number != 0 || !read_bond(db, config)) return int{IPMI_CC_INVALID_DATA_FIELD};
    return 0;
  });
}

int LIBIPMI_HL_SetBondEnable(IPMISession *session, const BondConfig_T *config, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(config)) return LIBIPMI_E_FAILED;
    BondConfig_T current{};
    // The bond's index is fixed: a caller must send back the stored one and cannot move the bond
    // to another interface row.
    if (!read_bond(db, &current) || config->BondIndex != current.BondIndex)
      return int{IPMI_CC_INVALID_DATA_FIELD};
    // The bond takes the channel of its first member.
    bmcsim::Statement first = db.query(
        "SELECT channel FROM lan_interfaces WHERE is_bond = 0 AND ((? >> idx) & 1) = 1 "
        "ORDER BY idx LIMIT 1",
        config->Slaves);
    // Slaves is a bit mask over interface indexes. For 6 (binary 110), index 0 gives 6 & 1 = 0 and
    // is skipped, index 1 gives 3 & 1 = 1, so interface 1 is the first member. Bits that match no
    // Ethernet interface have no effect here.
    bool has_member = first.step();
    // Switching the bond on needs at least one real member. Switching it off with an empty mask is
    // allowed, and then the bond keeps its present channel.
    if (config->Enable && !has_member) return int{IPMI_CC_INVALID_DATA_FIELD};
    if (has_member)
      db.run("UPDATE lan_interfaces SET channel = ? WHERE idx = ?", first.integer(0),
             config->BondIndex);
    // Stored before the reachability test, which reads the bond back from its record; testing
    // first would judge the old configuration.
    bmcsim::put_record(db, "bond", 0, *config);
    // Turning the bond off is refused when no Ethernet interface is enabled. The lease files are
    // synchronised only after this test, so a refused change does not reach them.
    if (!reachable(db)) return int{IPMI_CC_ILLEGAL_IN_STATE};
    bmcsim::sync_lease_files(db);  // the bond's DHCP clients start or stop
    return 0;
  });
}

int LIBIPMI_HL_GetMACAddress(IPMISession *session, uint8_t *mac, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(mac)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s = db.query("SELECT mac FROM lan_channels WHERE channel = ?", channel);
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::Bytes bytes = s.blob(0);
    // Checked before the copy so that exactly six bytes are there to read; a wrong size is damaged
    // data, not a caller's mistake.
    if (bytes.size() != 6) throw bmcsim::Error("damaged MAC address");
    std::memcpy(mac, bytes.data(), 6);
    return 0;
  });
}

int LIBIPMI_HL_GetPHYConfig(IPMISession *session, uint8_t channel, PhyConfig_T *config,
                            int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(config)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s = db.query(
        "SELECT phy_autoneg, phy_speed, phy_duplex FROM lan_channels WHERE channel = ?", channel);
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    // The caller's structure is written only once the row is found, so an unknown channel leaves
    // it unchanged.
    config->AutoNegotiation = static_cast<uint8_t>(s.integer(0));
    config->Speed = static_cast<uint16_t>(s.integer(1));
    config->Duplex = static_cast<uint8_t>(s.integer(2));
    return 0;
  });
}

int LIBIPMI_HL_GetVlanStatus(IPMISession *session, uint8_t *enabled, uint16_t *vlan_id,
                             uint8_t *priority, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(enabled, vlan_id, priority)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s = db.query(
        "SELECT vlan_enabled, vlan_id, vlan_priority FROM lan_channels WHERE channel = ?", channel);
    // The stored id and priority are returned whether or not the VLAN is enabled, so callers must
    // look at enabled before using them.
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *enabled = static_cast<uint8_t>(s.integer(0));
    *vlan_id = static_cast<uint16_t>(s.integer(1));
    *priority = static_cast<uint8_t>(s.integer(2));
    return 0;
  });
}
