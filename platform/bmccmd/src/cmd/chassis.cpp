// The BMC's identity, host power control, chassis status, boot flags and
// FRU inventory.

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// Fills the whole Get Device ID reply from the single device row. The record is cleared first, so
// its completion code reads 0 on success. A missing row throws before the reply is touched, and
// execute turns that into LIBIPMI_E_FAILED.
void read_device_id(Database &db, GetDevIDRes_T *r) {
  bmcsim::Statement s = db.query(
      "SELECT device_id, device_revision, firmware_major, firmware_minor, ipmi_version, "
      "device_support, manufacturer_id, product_id, aux_revision FROM device");
  if (!s.step()) throw bmcsim::Error("no device");
  *r = GetDevIDRes_T{};
  r->DeviceID = static_cast<uint8_t>(s.integer(0));
  r->DeviceRevision = static_cast<uint8_t>(s.integer(1));
  // Only seven bits carry the major version, so bit 7 of the byte stays 0.
  r->FirmwareRevision1 = static_cast<uint8_t>(s.integer(2) & 0x7F);
  // Copied as stored: a cold reset writes the minor version with one decimal digit per nibble, so
  // minor 35 is kept as 0x35.
  r->FirmwareRevision2 = static_cast<uint8_t>(s.integer(3));
  r->IPMIVersion = static_cast<uint8_t>(s.integer(4));
  r->AdditionalDeviceSupport = static_cast<uint8_t>(s.integer(5));
  long long manufacturer = s.integer(6), product = s.integer(7);
  // Low byte first: 0x012345 becomes 45 23 01.
  for (int i = 0; i < 3; ++i) r->ManufacturerID[i] = static_cast<uint8_t>(manufacturer >> (8 * i));
  r->ProductID[0] = static_cast<uint8_t>(product);
  r->ProductID[1] = static_cast<uint8_t>(product >> 8);
  bmcsim::Bytes aux = s.blob(8);
  // At most four bytes are taken; after a shorter blob the rest keep the zeros set above.
  std::memcpy(r->AuxFirmwareRevision, aux.data(), aux.size() < 4 ? aux.size() : 4);
}

enum class Power { kUp, kOff, kSoftOff, kCycle, kHardReset, kDiagInterrupt };

constexpr uint8_t kPoweredByCommand = 0x10;  // last power event: on by an IPMI command

// Answers 0 or a positive completion code, which execute wraps for the caller: 0xD5 comes back as
// 0x1D5.
int chassis_control(Database &db, Power action) {
  bool on = db.integer("SELECT power_on FROM chassis") != 0;
  switch (action) {
    case Power::kUp:
      // A host that is already on counts as success and keeps its last power event.
      if (!on) db.run("UPDATE chassis SET power_on = 1, last_power_event = ?", kPoweredByCommand);
      return 0;
    case Power::kOff:
    // Both ways of switching off take effect at once, succeed on a host that is already off and
    // leave last_power_event alone.
    case Power::kSoftOff:
      db.run("UPDATE chassis SET power_on = 0");
      return 0;
    case Power::kCycle:
      // A cycle needs a running host. It is only counted, so power_on stays 1 throughout.
      if (!on) return IPMI_CC_ILLEGAL_IN_STATE;
      db.run("UPDATE chassis SET power_cycles = power_cycles + 1, last_power_event = ?",
             kPoweredByCommand);
      return 0;
    case Power::kHardReset:
      if (!on) return IPMI_CC_ILLEGAL_IN_STATE;
      db.run("UPDATE chassis SET hard_resets = hard_resets + 1");
      return 0;
    case Power::kDiagInterrupt:
      if (!on) return IPMI_CC_ILLEGAL_IN_STATE;
      db.run("UPDATE chassis SET diag_interrupts = diag_interrupts + 1");
      return 0;
  }
  return IPMI_CC_INVALID_DATA_FIELD;
}

// Each caller passes its own __func__, because that exported name is the key for injected faults
// and the log. There is no reply record, hence the null completion code: a failure shows only in
// the result.
int power(const char *command, IPMISession *session, int timeout, Power action) {
  return run(command, session, timeout, nullptr,
             [&](Database &db) { return chassis_control(db, action); });
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_GetDeviceID(IPMISession *session, char *text, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(text)) return LIBIPMI_E_FAILED;
    GetDevIDRes_T r;
    read_device_id(db, &r);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
    std::string out;
    // Two hex digits per byte with a space before all but the first, so 0x00 0x20 gives "00 20".
    // The four-byte buffer just holds the space, two digits and the NUL.
    for (size_t i = 0; i < sizeof r; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
      out += hex;
    }
    bmcsim::copy_text(text, LIBIPMI_DEVICE_ID_TEXT_SIZE, out);
    return 0;
  });
}

int IPMICMD_GetDeviceID(IPMISession *session, GetDevIDRes_T *response, int timeout) {
  // This address is formed before the body checks for a null response, so it needs its own guard;
  // mark_reply skips a null pointer.
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(response)) return LIBIPMI_E_FAILED;
               read_device_id(db, response);
               return 0;
             });
}

int LIBIPMI_HL_PowerUp(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kUp);
}
int LIBIPMI_HL_PowerOff(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kOff);
}
int LIBIPMI_HL_SoftOff(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kSoftOff);
}
int LIBIPMI_HL_PowerCycle(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kCycle);
}
int LIBIPMI_HL_HardReset(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kHardReset);
}
int LIBIPMI_HL_DiagInt(IPMISession *session, int timeout) {
  return power(__func__, session, timeout, Power::kDiagInterrupt);
}

int LIBIPMI_HL_GetChassisStatus(IPMISession *session, int timeout, ChassisStatus_T *status) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(status)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s = db.query(
        "SELECT power_on, restore_policy, last_power_event, misc_state, front_panel FROM chassis");
    if (!s.step()) throw bmcsim::Error("no chassis");
    // Bit 0 is the power state and bits 6..5 the restore policy: on with policy 2 gives 0x41.
    status->CurrentPowerState = static_cast<uint8_t>((s.integer(0) & 1) | (s.integer(1) & 3) << 5);
    status->LastPowerEvent = static_cast<uint8_t>(s.integer(2));
    status->MiscChassisState = static_cast<uint8_t>(s.integer(3));
    status->FrontPanelButtons = static_cast<uint8_t>(s.integer(4));
    return 0;
  });
}

int LIBIPMI_HL_GetSystemBootOptions_BootFlags(IPMISession *session, uint8_t *flags, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(flags)) return LIBIPMI_E_FAILED;
    bmcsim::Bytes stored = bmcsim::get_record_bytes(db, "boot_flags", 0);
    // The copy below uses the stored length, so any other size must stop here, before it reaches
    // the caller's buffer.
    if (stored.size() != LIBIPMI_BOOT_FLAGS_SIZE) throw bmcsim::Error("no boot flags");
    std::memcpy(flags, stored.data(), stored.size());
    return 0;
  });
}

int LIBIPMI_HL_SetSystemBootOptions_BootFlags(IPMISession *session, const uint8_t *flags,
                                              int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(flags)) return LIBIPMI_E_FAILED;
    // The flags are kept uninterpreted; the caller must supply LIBIPMI_BOOT_FLAGS_SIZE bytes.
    bmcsim::put_record_bytes(db, "boot_flags", 0,
                             bmcsim::Bytes(flags, flags + LIBIPMI_BOOT_FLAGS_SIZE));
    return 0;
  });
}

int LIBIPMI_HL_GetFRUData(IPMISession *session, uint8_t fru_id, uint8_t *data, uint32_t *size,
                          int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(data, size)) return LIBIPMI_E_FAILED;
    bmcsim::Statement s = db.query("SELECT bytes FROM fru WHERE id = ?", fru_id);
    if (!s.step()) return int{IPMI_CC_NOT_PRESENT};
    bmcsim::Bytes fru = s.blob(0);
    // *size is the buffer's capacity on entry and the full inventory length on return, so it must
    // be read here before it is overwritten. With 256 bytes stored and *size 64, 64 are copied and
    // 256 is reported, which tells the caller the data was cut.
    std::memcpy(data, fru.data(), fru.size() < *size ? fru.size() : *size);
    *size = static_cast<uint32_t>(fru.size());
    return 0;
  });
}
