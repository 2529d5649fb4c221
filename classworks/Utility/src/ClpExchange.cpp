// One exchange with the CLP server daemon through libclppacket (see
// cw::clp::Exchange in ClpClient.h).
//
// The packet library is opened by its bare name, as on the BMC, where the
// dynamic loader finds it in /usr/local/lib.  Under a staged system root
// (BMC_SYSROOT set) the root's /usr/local/lib stands in for that folder, but
// it is on no loader path -- and a bare-name dlopen from libClassWorks would
// follow libClassWorks's own build-tree RUNPATH to whatever libclppacket the
// build holds, whatever the root.  So under a root the name is resolved in
// the root's /usr/local/lib explicitly, and a root without the library has
// none, as a BMC without it would.

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "ClpClient.h"
#include "bmc/sysroot.h"

namespace cw::clp {

namespace {

constexpr const char *kLibraryName = "libclppacket.so";

void *open_packet_library() {
  const char *root = bmc_sysroot();
  if (!root || !*root) return dlopen(kLibraryName, RTLD_LAZY);
  std::string path = bmc::rooted(std::string("/usr/local/lib/") + kLibraryName);
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY);
}

}  // namespace

Exchange::Exchange() : library_(open_packet_library()) {
  if (!library_) {
    setup_failure_ = Outcome::kNoLibrary;
    return;
  }
  auto connect = reinterpret_cast<int (*)(int *)>(symbol("SMP_Connect"));
  if (!connect) {
    setup_failure_ = Outcome::kMissingFunction;
    return;
  }
  // Only a successful connect hands us a descriptor: whatever a failed one
  // left in its argument is not ours to close.
  int fd = -1;
  if (connect(&fd) != 0) {
    setup_failure_ = Outcome::kNotConnected;
    return;
  }
  fd_ = fd;
}

Exchange::~Exchange() {
  if (reply_ && free_packet_) free_packet_(reply_);
  // Descriptor 0 is a valid connection in a process that closed its
  // standard input; only the -1 of "no connection" is skipped.
  if (fd_ >= 0) ::close(fd_);
  if (library_) dlclose(library_);
}

void *Exchange::symbol(const char *name) const {
  return library_ && name ? dlsym(library_, name) : nullptr;
}

bool Exchange::find_send_and_free() {
  send_packet_ = reinterpret_cast<int (*)(int, const SmpPacket *)>(symbol("SMP_SendPacket"));
  free_packet_ = reinterpret_cast<void (*)(SmpPacket *)>(symbol("SMP_FreePacket"));
  return send_packet_ && free_packet_;
}

Outcome Exchange::send_and_receive(SmpPacket *request, int32_t expected_type) {
  if (!request) return Outcome::kNotFramed;
  int sent = send_packet_(fd_, request);
  free_packet_(request);  // also after a failed send
  if (sent != 0) return Outcome::kNotSent;
  auto receive = reinterpret_cast<int (*)(int, SmpPacket **)>(symbol("SMP_RecvPacket"));
  if (!receive) return Outcome::kMissingFunction;
  if (reply_) {  // a second request on this exchange replaces the first reply
    free_packet_(reply_);
    reply_ = nullptr;
  }
  if (receive(fd_, &reply_) != 0) return Outcome::kNotReceived;
  if (!reply_) return Outcome::kNoReply;
  return reply_->type == expected_type ? Outcome::kReplied : Outcome::kWrongType;
}

void free_reply(SmpPacket *reply) {
  if (!reply) return;
  void *library = open_packet_library();
  auto free_packet =
      library ? reinterpret_cast<void (*)(SmpPacket *)>(dlsym(library, "SMP_FreePacket")) : nullptr;
  // Without the library the packet cannot be given back, and is left.
  if (free_packet) free_packet(reply);
  if (library) dlclose(library);
}

}  // namespace cw::clp
