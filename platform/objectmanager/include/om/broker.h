// The CMPI 2.0 broker of the object manager stand-in.
//
// One broker per process.  Its object factories (eft), thread services
// (xft) and memory services (mft) work on their own; its up-calls (bft:
// getInstance, enumerateInstances, invokeMethod, deliverIndication, ...)
// go to the ObjectManager that is currently running (see
// object_manager.h) and answer CMPI_RC_ERR_FAILED while none is.
//
// Every function-table entry checks the objects it is given: a null
// pointer, or one that is not a live object of the expected kind (for
// instance one already released), answers CMPI_RC_ERR_INVALID_HANDLE and is
// never dereferenced.  Values stored into an instance, path, array, args or
// context are deep copies, so callers keep ownership of what they pass.
// As everywhere in CMPI, a CMPI_chars value is passed as the text pointer
// itself: CMSetProperty(inst, "Name", "text", CMPI_chars).
#ifndef OM_BROKER_H
#define OM_BROKER_H

#include <cmpift.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace om {

// The broker handed to provider factories and returned by GetBroker().
const CMPIBroker* broker();

// The broker's name and version as it reports them.
inline constexpr const char* kBrokerName = "bmc-om";
inline constexpr unsigned kBrokerVersion = 200;

// Deleter and owning pointer for objects the caller owns (clones, contexts
// from new_context): release() is called through the object's table.
struct Releaser {
  template <class T>
  void operator()(T* object) const {
    if (object) object->ft->release(object);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

// A new request context owned by the caller (release it, or hold it in an
// Owned).  It carries CMPIInvocationFlags (uint32) and, when not empty,
// CMPIPrincipal (string).
CMPIContext* new_context(std::string_view principal = {}, CMPIFlags flags = 0);

// Broker logging.  logMessage always reaches the sink; trace only when its
// level is at most the trace level (default 0: no traces).  The default
// sink writes one line per entry to standard error.
struct LogEntry {
  bool trace = false;  // false: logMessage, true: trace
  int level = 0;       // CMPISeverity for logMessage, CMPILevel for trace
  std::string source;  // message id (logMessage) or component (trace)
  std::string text;
};
using LogSink = std::function<void(const LogEntry&)>;

// Replaces the sink (an empty function restores the default).
void set_log_sink(LogSink sink);
void set_trace_level(int level);

}  // namespace om

#endif  // OM_BROKER_H
