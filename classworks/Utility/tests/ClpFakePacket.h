// Control of the scripted libclppacket used by the CLP client tests.  The
// test opens the fake itself (so it stays loaded, with its script, while
// the client opens and closes it) and reaches these functions with dlsym.
#ifndef CLP_FAKE_PACKET_H
#define CLP_FAKE_PACKET_H

#include <stdint.h>

extern "C" {

// What the next exchanges do.  reply_type 0 answers with the type that
// belongs to the request; reply_data is handed out as the reply's data
// pointer (owned by the test).
struct ClpFakeScript {
  int connect_rc = 0;
  int failed_connect_leaves_fd = 0;  // a failed connect still writes a descriptor
  int frame_fails = 0;
  int send_rc = 0;
  int recv_rc = 0;
  int no_reply = 0;
  int32_t reply_type = 0;
  void *reply_data = nullptr;
};

using ClpFakeScriptFn = void (*)(const ClpFakeScript *);
// Every call the fake saw since the last script, separated by "; ".
using ClpFakeLogFn = const char *(*)();
// Packets handed out and not yet freed.
using ClpFakeLiveFn = int (*)();
// The descriptor of the last connection.
using ClpFakeFdFn = int (*)();
}

#endif  // CLP_FAKE_PACKET_H
