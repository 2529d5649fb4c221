// CIM_ListenerDestinationSMTP: the e-mail destinations of the LAN channels'
// alert destination tables (type 6), each naming the BMC user whose address
// receives the alert (Destination "UID:<user id>").  The entries, the
// users and the mail texts live in the BMC; see LanDestinations.h for what
// this class shares with CIM_ListenerDestinationSNMP.  There is no method,
// so the class exports no invoke function.

#include "LanDestinations.h"

namespace {

constexpr ind::lan::LanClass kSMTP{ind::lan::Type::kSmtp, "CIM_ListenerDestinationSMTP", "SMTP",
                                   "Invalid protocol mentioned in  'Name' property \n"};

}  // namespace

LAN_DESTINATION_MODULE(ListenerDestinationSMTP, kSMTP, ValidateConstantKeyPropertiesLD)
