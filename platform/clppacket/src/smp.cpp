// The exported SMP_* functions of libclppacket: connection to clpshelld's
// Unix socket, request framing, sending, receiving and freeing.  No
// exception leaves this file: every failure becomes the NULL or -1 that the
// function's contract gives.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "clppacket.h"
#include "messages.h"
#include "packet.h"
#include "socket_path.h"
#include "wire.h"

namespace {

// How long a client waits for the daemon's reply.
constexpr auto kReplyTimeout = std::chrono::seconds(10);

// Common end of the framing functions: encodes the request, then copies the payload into a packet
// the caller must release with SMP_FreePacket. An allocation that throws ends as NULL.
SmpPacket *frame(const clpwire::Request &request) noexcept {
  try {
    std::string payload = clpwire::encode(request);
    // The 4 bytes are the packet type, which write_frame counts in the body length. With a limit
    // of 65536, a payload of 65532 bytes still fits and 65533 gives NULL.
    if (payload.size() + 4 > clpwire::kMaxRequestBody) return nullptr;
    return clpwire::request_packet(request.type, payload);
  } catch (...) {
    return nullptr;
  }
}

SmpPacket *frame_key(std::int32_t type, const char *key) noexcept {
  // Must come before the assignment below, since building a std::string from a null pointer is
  // undefined.
  if (!key) return nullptr;
  try {
    clpwire::Request q;
    q.type = type;
    q.key = key;
    return frame(q);
  } catch (...) {
    return nullptr;
  }
}

SmpPacket *frame_name(std::int32_t type, const char *key, const char *name) noexcept {
  if (!name) return nullptr;
  try {
    clpwire::Request q;
    q.type = type;
    // A null key becomes empty because delete job and one session encode only the name. A request
    // that does send its key has to check it before calling.
    q.key = key ? key : "";
    q.name = name;
    return frame(q);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// On success the caller owns the descriptor and closes it; on failure *fd is -1.
int SMP_Connect(int *fd) {
  if (!fd) return -1;
  *fd = -1;
  sockaddr_un address{};
  if (!clpwire::socket_address(&address)) return -1;
  // Close-on-exec keeps the connection from leaking into programs the client starts.
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  if (::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  *fd = s;
  return 0;
}

SmpPacket *SMP_Frame_Jobs_Req(const char *key) { return frame_key(SMP_JOBS_REQUEST, key); }

SmpPacket *SMP_Frame_Job_Req(const char *key, const char *instance_id) {
  // Checked here because frame_name would turn a null key into an empty one and send it.
  if (!key) return nullptr;
  return frame_name(SMP_JOB_REQUEST, key, instance_id);
}

SmpPacket *SMP_Frame_DeleteJob_Req(const char *instance_id) {
  return frame_name(SMP_DELETE_JOB_REQUEST, nullptr, instance_id);
}

SmpPacket *SMP_Frame_Error_Req(const char *key) { return frame_key(SMP_ERRORS_REQUEST, key); }

SmpPacket *SMP_Frame_MS_Req(const ClpSessionRecord *session, uint32_t mask) {
  if (!session) return nullptr;
  clpwire::Request q;
  q.type = SMP_MODIFY_SESSION_REQUEST;
  q.session = *session;
  // Works on the copy, so the caller's record stays unchanged even when its texts lack a NUL.
  clpwire::terminate_texts(&q.session);
  q.mask = mask;
  return frame(q);
}

SmpPacket *SMP_Frame_GAS_Req(const char *key) { return frame_key(SMP_SESSIONS_REQUEST, key); }

SmpPacket *SMP_Frame_GS_Req(const char *name) {
  return frame_name(SMP_SESSION_REQUEST, nullptr, name);
}

SmpPacket *SMP_Frame_CLPConfig_Req(const char *key) { return frame_key(SMP_CONFIG_REQUEST, key); }

// Sends the data bytes as they stand, which suits packets from the SMP_Frame functions. A reply
// packet's data can hold structures with pointers, which mean nothing to a peer.
int SMP_SendPacket(int fd, const SmpPacket *packet) {
  if (fd < 0 || !packet || (packet->length && !packet->data)) return -1;
  try {
    std::string_view payload(static_cast<const char *>(packet->data), packet->length);
    return clpwire::write_frame(fd, packet->type, payload) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

// One deadline covers the whole frame, so a peer that trickles bytes cannot stretch the wait past
// 10 seconds. On success the caller frees the packet; on failure *reply is NULL.
int SMP_RecvPacket(int fd, SmpPacket **reply) {
  if (!reply) return -1;
  *reply = nullptr;
  if (fd < 0) return -1;
  try {
    std::int32_t type = 0;
    std::string payload;
    if (!clpwire::read_frame(fd, clpwire::kMaxReplyBody,
                             std::chrono::steady_clock::now() + kReplyTimeout, &type, &payload))
      return -1;
    clpwire::Reply decoded;
    // Also refuses a well-framed packet whose type is not a reply.
    if (!clpwire::decode(type, payload, &decoded)) return -1;
    *reply = clpwire::reply_packet(decoded);
    return *reply ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

// Everything a reply points to lies in this one block, so pointers taken from its data die with
// it. NULL is allowed, as free() ignores it.
void SMP_FreePacket(SmpPacket *packet) { std::free(packet); }
