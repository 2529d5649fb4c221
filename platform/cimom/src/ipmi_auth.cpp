// HTTP credentials against the BMC's IPMI users (see ipmi_auth.h).

#include "ipmi_auth.h"

#include <cstdint>

#include "libbmccmd/session.h"

namespace cimom {

namespace {

constexpr std::uint8_t kAuthType = 2;  // as the providers open their sessions
constexpr int kTimeoutSeconds = 30;

}  // namespace

bool ipmi_login(const std::string& user, const std::string& password) {
  if (user.empty()) return false;
  IPMISession session{};
  std::uint8_t privilege = 0;  // the user's own limit on the channel
  if (LIBIPMI_Create_IPMI_Local_Session(&session, user.c_str(), password.c_str(), &privilege, 0,
                                        kAuthType, kTimeoutSeconds) != LIBIPMI_E_SUCCESS)
    return false;
  LIBIPMI_CloseSession(&session);
  return true;
}

}  // namespace cimom
