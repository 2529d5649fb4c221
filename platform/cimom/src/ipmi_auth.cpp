// HTTP credentials against the BMC's IPMI users (see ipmi_auth.h).

#include "ipmi_auth.h"

#include <cstdint>

#include "libbmccmd/session.h"

namespace cimom {

namespace {

constexpr std::uint8_t kAuthType = 2;  // as the providers open their sessions
constexpr int kTimeoutSeconds = 30;

}  // namespace

cimxml::Login ipmi_login(const std::string& user, const std::string& password) {
  if (user.empty()) return cimxml::Login::kRefused;
  IPMISession session{};
  std::uint8_t privilege = 0;  // the user's own limit on the channel
  const int result = LIBIPMI_Create_IPMI_Local_Session(&session, user.c_str(), password.c_str(),
                                                       &privilege, 0, kAuthType, kTimeoutSeconds);
  if (result == LIBIPMI_E_SUCCESS) {
    LIBIPMI_CloseSession(&session);
    return cimxml::Login::kAccepted;
  }
  // The BMC's answers for a login it refuses; anything else is a failure
  // of the BMC itself.
  if (result == LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD) ||
      result == LIBIPMI_E_COMPLETION(IPMI_CC_INSUFFICIENT_PRIVILEGE))
    return cimxml::Login::kRefused;
  return cimxml::Login::kUnavailable;
}

}  // namespace cimom
