// Seeding the BMC's identity, the chassis, the boot flags and the FRU
// inventory.

#include "libbmccmd.h"
#include "sim/seed.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

// A chassis without a "restore_policy" gets code 1, "previous".
constexpr NamedCode kRestorePolicyNames[] = {{"always-off", 0}, {"previous", 1}, {"always-on", 2}};

// "2.14" gives major 2 and minor 0x14 (two BCD digits).
void firmware_revision(const std::string &text, int *major, int *minor) {
  // The trailing %c catches leftovers: the scan must return exactly 2, so "2.14x" and "2.145" both
  // return 3 and are refused. The major number has seven bits, hence the limit of 127. "2.5" gives
  // minor 0x05, the same as "2.05".
  unsigned a = 0, b = 0;
  char extra;
  if (std::sscanf(text.c_str(), "%3u.%2u%c", &a, &b, &extra) != 2 || a > 127)
    throw Error("fixture: device.firmware_revision: not MAJOR.MINOR");
  *major = static_cast<int>(a);
  *minor = static_cast<int>((b / 10) << 4 | (b % 10));
}

// "2.0" gives 0x02: the minor digit in the high nibble, as the IPMI
// version byte holds it.
int ipmi_version(const std::string &text) {
  // One digit each side of the dot and nothing after: "1.5" gives 5 << 4 | 1 = 0x51, while "15.0"
  // fails at the missing dot.
  unsigned a = 0, b = 0;
  char extra;
  if (std::sscanf(text.c_str(), "%1u.%1u%c", &a, &b, &extra) != 2)
    throw Error("fixture: device.ipmi_version: not MAJOR.MINOR");
  return static_cast<int>(b << 4 | a);
}

// Writes the single device row, always under id 1.
void seed_identity(Database &db, const json &device) {
  int major = 0, minor = 0;
  firmware_revision(text(device, "firmware_revision", "1.00"), &major, &minor);
  // Stays four zero bytes when the fixture has no auxiliary revision; a list of another length is
  // refused, not padded.
  Bytes aux(4, 0);
  if (auto it = device.find("aux_firmware_revision"); it != device.end()) {
    if (!it->is_array() || it->size() != 4)
      throw Error("fixture: device.aux_firmware_revision: not four bytes");
    for (size_t i = 0; i < 4; ++i) aux[i] = byte_of((*it)[i], "aux_firmware_revision");
  }
  // IPMI gives the manufacturer 20 bits and the product 16. Larger ids are refused, because
  // cutting them would name a different maker or product.
  long long manufacturer = number(device, "manufacturer_id");
  long long product = number(device, "product_id");
  if (manufacturer < 0 || manufacturer > 0xFFFFF || product < 0 || product > 0xFFFF)
    throw Error("fixture: device: manufacturer_id or product_id out of range");
  db.run(
      "INSERT INTO device(id, device_id, device_revision, firmware_major, firmware_minor, "
      "ipmi_version, device_support, manufacturer_id, product_id, aux_revision) "
      "VALUES(1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      byte_of(device.at("device_id"), "device_id"), number(device, "device_revision", 0) & 0x0F,
      major, minor, ipmi_version(text(device, "ipmi_version", "2.0")),
      number(device, "additional_device_support", 0) & 0xFF, manufacturer, product, aux);
}

// Works from an empty object too: a fixture without a "chassis" section starts powered on, with no
// intrusion. Intrusion is bit 0 of the miscellaneous state.
void seed_chassis(Database &db, const json &chassis) {
  int misc = flag(chassis, "intrusion", false) ? 0x01 : 0x00;
  db.run(
      "INSERT INTO chassis(id, power_on, restore_policy, last_power_event, misc_state, "
      "front_panel) VALUES(1, ?, ?, ?, ?, ?)",
      flag(chassis, "power_on", true) ? 1 : 0,
      named(chassis, "restore_policy", kRestorePolicyNames, 1) & 0x03,
      number(chassis, "last_power_event", 0) & 0xFF, misc,
      number(chassis, "front_panel", 0) & 0xFF);
}

// Stores the flags as one record under number 0. Without a "boot_flags" list all bytes are zero; a
// partial list is refused.
void seed_boot_flags(Database &db, const json &fixture) {
  Bytes flags(LIBIPMI_BOOT_FLAGS_SIZE, 0);
  if (auto it = fixture.find("boot_flags"); it != fixture.end()) {
    if (!it->is_array() || it->size() != LIBIPMI_BOOT_FLAGS_SIZE)
      throw Error("fixture: boot_flags: not five bytes");
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = byte_of((*it)[i], "boot_flags");
  }
  put_record_bytes(db, "boot_flags", 0, flags);
}

}  // namespace

// Only "device" is required, as at() throws when it is missing; the other sections fall back to
// defaults or to nothing.
void seed_device(Database &db, const json &fixture) {
  seed_identity(db, fixture.at("device"));
  seed_chassis(db, fixture.value("chassis", json::object()));
  seed_boot_flags(db, fixture);
  for (const json &fru : fixture.value("fru", json::array())) {
    long long id = number(fru, "id");
    // FRU id 255 is reserved in IPMI, so the range ends at 254.
    if (id < 0 || id > 254) throw Error("fixture: fru.id: not 0-254");
    db.run("INSERT INTO fru(id, bytes) VALUES(?, ?)", id, build_fru(fru));
  }
}

}  // namespace bmcsim
