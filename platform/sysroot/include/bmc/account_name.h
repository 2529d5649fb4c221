// The name of an IPMI user's CIM_Account, its Name key: "IPMI User-<id>".
// The account provider names every account so, and cimomd gives each login
// the name of its own, which the authorization policy's own: condition
// compares with the account a request addresses; one source keeps the two
// from drifting apart.
#ifndef BMC_ACCOUNT_NAME_H
#define BMC_ACCOUNT_NAME_H

#include <string>

namespace bmc {

inline std::string ipmi_account_name(unsigned user_id) {
  return "IPMI User-" + std::to_string(user_id);
}

}  // namespace bmc

#endif  // BMC_ACCOUNT_NAME_H
