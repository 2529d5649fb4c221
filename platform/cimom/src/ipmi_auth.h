// Checking HTTP credentials against the BMC's IPMI user table.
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
cimxml::Login ipmi_login(const std::string& user, const std::string& password);

}  // namespace cimom

#endif  // CIMOM_IPMI_AUTH_H
