// The configuration file of alertmaild, /conf/alertmaild.conf: an INI
// file whose [client] section holds the CIM client settings (ClientConfig)
// and the system name that the filters and listener destinations it
// creates are scoped to.  It holds the CIM password, so it is kept owner
// read and write only.
#ifndef ALERTMAILD_SETTINGS_H
#define ALERTMAILD_SETTINGS_H

#include <string>

namespace alertmaild {

inline constexpr const char *kSettingsFile = "/conf/alertmaild.conf";

// The "system_name" setting; "IPMI Controller 32", the name our CIM server
// gives the BMC, when the file sets none.
std::string local_system_name();

}  // namespace alertmaild

#endif  // ALERTMAILD_SETTINGS_H
