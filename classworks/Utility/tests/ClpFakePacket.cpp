// A scripted libclppacket for the CLP client tests: it answers as the
// test's script says and records every call, so the order of an exchange
// and the freeing of every packet can be checked.  Built once in full and
// once with only SMP_Connect (CLPFAKE_CONNECT_ONLY).

#include "ClpFakePacket.h"

#include <fcntl.h>

#include <cstdlib>
#include <string>

#include "clppacket.h"

// C linkage keeps the names unmangled so that dlsym finds them, and default visibility exports
// them even if the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ClpFakeScript g_script{};
std::string g_log;
// Not reset by a new script, so a packet leaked in one exchange still shows in the checks of later
// ones.
int g_live = 0;
int g_fd = -1;

void log(const std::string &entry) {
  if (!g_log.empty()) g_log += "; ";
  g_log += entry;
}

}  // namespace

FAKE_EXPORT void clpfake_script(const ClpFakeScript *script) {
  // Only the script and the log are renewed; the live count and the last descriptor carry over.
  g_script = *script;
  g_log.clear();
}
// The pointer refers to the live log and is valid until the next entry, so the fixture copies the
// text.
FAKE_EXPORT const char *clpfake_log() { return g_log.c_str(); }
FAKE_EXPORT int clpfake_live_packets() { return g_live; }
FAKE_EXPORT int clpfake_last_fd() { return g_fd; }

int SMP_Connect(int *fd) {
  log("connect");
  // On failure the caller gets -1, or a really open descriptor if the script asks for one, which
  // g_fd then remembers too.
  if (g_script.connect_rc != 0) {
    *fd =
        g_script.failed_connect_leaves_fd ? (g_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) : -1;
    return g_script.connect_rc;
  }
  *fd = g_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return 0;
}

#ifndef CLPFAKE_CONNECT_ONLY

namespace {

SmpPacket *packet(int32_t type, const std::string &entry) {
  log(entry);
  // The attempt is logged before it fails, and a failed frame does not raise the live count.
  if (g_script.frame_fails) return nullptr;
  auto *p = static_cast<SmpPacket *>(std::calloc(1, sizeof(SmpPacket)));
  p->type = type;
  ++g_live;
  return p;
}

std::string text(const char *t) { return t ? t : "(null)"; }

}  // namespace

SmpPacket *SMP_Frame_Jobs_Req(const char *key) {
  return packet(SMP_JOBS_REQUEST, "jobs " + text(key));
}
SmpPacket *SMP_Frame_Job_Req(const char *key, const char *id) {
  return packet(SMP_JOB_REQUEST, "job " + text(key) + " " + text(id));
}
SmpPacket *SMP_Frame_DeleteJob_Req(const char *id) {
  return packet(SMP_DELETE_JOB_REQUEST, "delete " + text(id));
}
SmpPacket *SMP_Frame_Error_Req(const char *key) {
  return packet(SMP_ERRORS_REQUEST, "errors " + text(key));
}
SmpPacket *SMP_Frame_MS_Req(const ClpSessionRecord *, uint32_t mask) {
  return packet(SMP_MODIFY_SESSION_REQUEST, "modify " + std::to_string(mask));
}
SmpPacket *SMP_Frame_GAS_Req(const char *key) {
  return packet(SMP_SESSIONS_REQUEST, "sessions " + text(key));
}
SmpPacket *SMP_Frame_GS_Req(const char *name) {
  return packet(SMP_SESSION_REQUEST, "session " + text(name));
}
SmpPacket *SMP_Frame_CLPConfig_Req(const char *key) {
  return packet(SMP_CONFIG_REQUEST, "config " + text(key));
}

namespace {
int32_t g_last_request = 0;
}  // namespace

int SMP_SendPacket(int, const SmpPacket *p) {
  log("send");
  // Remembered even when the script makes the send fail; SMP_RecvPacket derives the reply type
  // from it.
  g_last_request = p->type;
  return g_script.send_rc;
}

int SMP_RecvPacket(int, SmpPacket **reply) {
  log("recv");
  *reply = nullptr;
  if (g_script.recv_rc != 0) return g_script.recv_rc;
  if (g_script.no_reply) return 0;
  auto *p = static_cast<SmpPacket *>(std::calloc(1, sizeof(SmpPacket)));
  // By default a reply's type is its request's plus one.
  p->type = g_script.reply_type ? g_script.reply_type : g_last_request + 1;
  p->data = g_script.reply_data;
  ++g_live;
  *reply = p;
  return 0;
}

void SMP_FreePacket(SmpPacket *p) {
  if (!p) return;
  // Requests have even types and replies odd ones, so a scripted reply_type must be odd to be
  // logged as a reply. The data pointer is not freed, since the test owns it.
  log(p->type % 2 == 0 ? "free request" : "free reply");
  --g_live;
  std::free(p);
}

#endif  // CLPFAKE_CONNECT_ONLY
