// bmcsim-chassis: shows the host's power and the boot device the BMC will
// ask the host's firmware for, as the simulated BMC of the system root in
// BMC_SYSROOT holds them (read over a local IPMI session, as any BMC
// service reads them):
//
//   power: on
//   boot override: CD/DVD, next boot only
//   boot flags: a0 14 00 00 00
//
// Exit status 0, or 1 when the BMC cannot be read (the reason on standard
// error).

#include <cstdint>
#include <cstdio>

#include "libbmccmd.h"

namespace {

// The boot device selector of the boot flags (data 2, bits 5..2).
const char *device_name(std::uint8_t selector) {
  switch (selector) {
    case 0x0:
      return "none";
    case 0x1:
      return "PXE";
    case 0x2:
      return "hard disk";
    case 0x3:
      return "hard disk, safe mode";
    case 0x4:
      return "diagnostic partition";
    case 0x5:
      return "CD/DVD";
    case 0x6:
      return "BIOS setup";
    case 0x7:
      return "remote floppy";
    case 0x8:
      return "remote CD/DVD";
    case 0x9:
      return "primary remote media";
    case 0xB:
      return "remote hard disk";
    case 0xF:
      return "floppy";
    default:
      return "reserved";
  }
}

int fail(const char *what) {
  std::fprintf(stderr, "bmcsim-chassis: cannot read the %s from the simulated BMC\n", what);
  return 1;
}

}  // namespace

int main() {
  IPMISession session;
  std::uint8_t privilege = IPMI_PRIV_ADMIN;
  if (LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30) != 0)
    return fail("state (no session)");
  ChassisStatus_T status{};
  std::uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {};
  const bool power = LIBIPMI_HL_GetChassisStatus(&session, 30, &status) == 0;
  const bool boot = LIBIPMI_HL_GetSystemBootOptions_BootFlags(&session, flags, 30) == 0;
  LIBIPMI_CloseSession(&session);
  if (!power) return fail("chassis status");
  if (!boot) return fail("boot flags");

  std::printf("power: %s\n", status.CurrentPowerState & 1 ? "on" : "off");
  const std::uint8_t selector = (flags[1] >> 2) & 0x0F;
  if (!(flags[0] & 0x80) || selector == 0)
    std::printf("boot override: none (the host's own boot order)\n");
  else
    std::printf("boot override: %s, %s\n", device_name(selector),
                flags[0] & 0x40 ? "every boot" : "next boot only");
  std::printf("boot flags: %02x %02x %02x %02x %02x\n", flags[0], flags[1], flags[2], flags[3],
              flags[4]);
  return 0;
}
