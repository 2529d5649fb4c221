// Checking HTTP credentials against the BMC's IPMI user table, and finding
// the privilege the authorization policy judges the login's requests by.
#ifndef CIMOM_IPMI_AUTH_H
#define CIMOM_IPMI_AUTH_H

#include <string>

#include "cimxml/server.h"

namespace cimom {

// Accepted when `user` is an enabled BMC user whose password is `password`
// and whose privilege on the LAN channel allows a session: a local IPMI
// session is opened with those credentials and closed again.  Refused when
// the BMC refuses the session (an unknown or disabled user, a wrong
// password, no access); unavailable when the BMC fails or does not answer,
// so that an administrator is not told that a correct password is wrong.
// An empty user name is refused without asking the BMC (to the IPMI library
// it means the local trusted session, or the anonymous user).
//
// An accepted caller carries the user's privilege limit on the LAN channel
// as the session just opened found it, and the name of the user's own
// CIM_Account (bmc/account_name.h), read afresh at every login.
cimxml::LoginResult ipmi_login(const std::string& user, const std::string& password);

}  // namespace cimom

#endif  // CIMOM_IPMI_AUTH_H
