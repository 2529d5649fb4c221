// HTTP credentials against the BMC's IPMI users (see ipmi_auth.h).

#include "ipmi_auth.h"

#include <cstdint>
#include <string>

#include "bmc/account_name.h"
#include "libbmccmd/session.h"

namespace cimom {

namespace {

constexpr std::uint8_t kAuthType = 2;  // as the providers open their sessions
constexpr int kTimeoutSeconds = 30;

}  // namespace

cimxml::LoginResult ipmi_login(const std::string& user, const std::string& password) {
  cimxml::LoginResult out;
  if (user.empty()) return out;
  IPMISession session{};
  std::uint8_t privilege = 0;  // the user's own limit on the channel
  const int result = LIBIPMI_Create_IPMI_Local_Session(&session, user.c_str(), password.c_str(),
                                                       &privilege, 0, kAuthType, kTimeoutSeconds);
  if (result == LIBIPMI_E_SUCCESS) {
    out.login = cimxml::Login::kAccepted;
    out.caller.user = user;
    out.caller.privilege = session.Privilege;
    out.caller.account = bmc::ipmi_account_name(session.UserID);
    LIBIPMI_CloseSession(&session);
    return out;
  }
  // The BMC's answers for a login it refuses; anything else is a failure
  // of the BMC itself.
  if (result != LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD) &&
      result != LIBIPMI_E_COMPLETION(IPMI_CC_INSUFFICIENT_PRIVILEGE))
    out.login = cimxml::Login::kUnavailable;
  return out;
}

}  // namespace cimom
