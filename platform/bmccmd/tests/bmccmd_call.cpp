// bmccmd-call: a second process for the tests, running one command over a
// local session of its own.
//
//   bmccmd-call power-on | power-off   exit 0 when the BMC took it, else 1
//   bmccmd-call power-state            exit 1 powered, 0 not, 2 on failure
//   bmccmd-call sensor N               exit 0 when sensor N reads, else 1
//   bmccmd-call cycle N                N power cycles; exit 0 when all were taken
//   bmccmd-call ipv4-dhcp CHANNEL      switch the channel to DHCP; exit 0 when taken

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
  if (what == "ipv4-dhcp") return with_session(ipv4_dhcp, arg);
  return 64;
}
