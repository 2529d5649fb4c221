// CIM_ListenerDestinationSNMP: the PET trap destinations of the LAN channels'
// alert destination tables (type 0), each with the IPv4 or IPv6 address of
// the trap receiver as its Destination.  The entries live in the BMC; see
// LanDestinations.h for what this class shares with
// CIM_ListenerDestinationSMTP.  There is no method, so the class exports no
// invoke function.

#include "LanDestinations.h"

namespace {

constexpr ind::lan::LanClass kSNMP{ind::lan::Type::kSnmp, "CIM_ListenerDestinationSNMP", "SNMP",
                                   "Invalid protocol mentioned in Name property \n"};

}  // namespace

LAN_DESTINATION_MODULE(ListenerDestinationSNMP, kSNMP, ValidateConstantKeyPropertiesLDSNMP)
