// bmccmd-call: a second process for the tests, running one command over a
// local session of its own.
//
//   bmccmd-call power-on | power-off   exit 0 when the BMC took it, else 1
//   bmccmd-call power-state            exit 1 powered, 0 not, 2 on failure
//   bmccmd-call sensor N               exit 0 when sensor N reads, else 1
//   bmccmd-call cycle N                N power cycles; exit 0 when all were taken
//   bmccmd-call boot-flags             prints the five boot-flag bytes ("80 14 00 00 00")
//   bmccmd-call boot-selector N        sets the dual-image boot selector (0 automatic)
//   bmccmd-call firmware               prints "active=N pending=N revision=MAJOR.MINOR.AUX"
//                                      (the running image, a reboot pending, Get Device ID)
//   bmccmd-call ipv4-dhcp CHANNEL      switch the channel to DHCP; exit 0 when taken

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "libbmccmd.h"

namespace {

int with_session(int (*command)(IPMISession *, const char *), const char *arg) {
  IPMISession session;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  if (LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30) != 0) return 2;
  int status = command(&session, arg);
  LIBIPMI_CloseSession(&session);
  return status;
}

int power_on(IPMISession *s, const char *) { return LIBIPMI_HL_PowerUp(s, 30) == 0 ? 0 : 1; }
int power_off(IPMISession *s, const char *) { return LIBIPMI_HL_PowerOff(s, 30) == 0 ? 0 : 1; }

int power_state(IPMISession *s, const char *) {
  ChassisStatus_T status{};
  if (LIBIPMI_HL_GetChassisStatus(s, 30, &status) != 0) return 2;
  return status.CurrentPowerState & 1;
}

int sensor(IPMISession *s, const char *number) {
  GetSensorReadingReq_T request{static_cast<uint8_t>(std::atoi(number))};
  GetSensorReadingRes_T response{};
  return IPMICMD_GetSensorReading(s, &request, &response, 30) == 0 ? 0 : 1;
}

int cycle(IPMISession *s, const char *times) {
  for (int i = std::atoi(times); i > 0; --i)
    if (LIBIPMI_HL_PowerCycle(s, 30) != 0) return 1;
  return 0;
}

int boot_flags(IPMISession *s, const char *) {
  uint8_t f[LIBIPMI_BOOT_FLAGS_SIZE] = {};
  if (LIBIPMI_HL_GetSystemBootOptions_BootFlags(s, f, 30) != 0) return 1;
  std::printf("%02x %02x %02x %02x %02x\n", f[0], f[1], f[2], f[3], f[4]);
  return 0;
}

int boot_selector(IPMISession *s, const char *selector) {
  return LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(s, static_cast<uint8_t>(std::atoi(selector)),
                                                   30) == 0
             ? 0
             : 1;
}

int firmware(IPMISession *s, const char *) {
  uint8_t active = 0, pending = 0;
  GetDevIDRes_T id{};
  if (LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(s, &active, 30) != 0 ||
      LIBIPMI_HL_ZOQGetDualImage_RebootStatus(s, &pending, 30) != 0 ||
      IPMICMD_GetDeviceID(s, &id, 30) != 0)
    return 1;
  std::printf("active=%d pending=%d revision=%d.%x.%d\n", active, pending, id.FirmwareRevision1,
              id.FirmwareRevision2, id.AuxFirmwareRevision[0]);
  return 0;
}

int ipv4_dhcp(IPMISession *s, const char *channel) {
  return LIBIPMI_HL_SetIPv4Source(s, LIBIPMI_IP_SOURCE_DHCP,
                                  static_cast<uint8_t>(std::atoi(channel)), 30) == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string_view what = argc > 1 ? argv[1] : "";
  const char *arg = argc > 2 ? argv[2] : "0";
  if (what == "power-on") return with_session(power_on, arg);
  if (what == "power-off") return with_session(power_off, arg);
  if (what == "power-state") return with_session(power_state, arg);
  if (what == "sensor") return with_session(sensor, arg);
  if (what == "cycle") return with_session(cycle, arg);
  if (what == "boot-flags") return with_session(boot_flags, arg);
  if (what == "boot-selector") return with_session(boot_selector, arg);
  if (what == "firmware") return with_session(firmware, arg);
  if (what == "ipv4-dhcp") return with_session(ipv4_dhcp, arg);
  return 64;
}
