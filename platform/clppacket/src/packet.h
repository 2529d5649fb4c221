// SmpPacket blocks: a request or a reply and everything its data points to
// in one calloc'ed allocation that starts with the SmpPacket itself, so
// SMP_FreePacket is one free().
#ifndef CLPPACKET_PACKET_H
#define CLPPACKET_PACKET_H

#include <string_view>

#include "clppacket.h"
#include "messages.h"

namespace clpwire {

// A request packet whose data is the encoded payload; NULL when memory runs
// out.
SmpPacket *request_packet(std::int32_t type, std::string_view payload);

// A reply packet whose data is the C view of the reply (see clppacket.h for
// what data points to by type); NULL when memory runs out.
SmpPacket *reply_packet(const Reply &reply);

}  // namespace clpwire

#endif  // CLPPACKET_PACKET_H
