// How every libbmccmd command runs against the simulated BMC.
//
// A command opens the state database, takes the lock (one transaction per
// command), checks its session (and marks it used), applies an injected
// fault if one is set (for the command, or for the command on one target:
// "IPMICMD_GetSensorReading/3" is sensor 3's reading alone), runs its body,
// logs itself and returns the library's result.  The body
// answers 0, a completion code (1-255, its changes are undone), or a
// library result below 0.  Nothing thrown leaves a command: any exception
// is the result LIBIPMI_E_FAILED.

#ifndef BMCCMD_COMMAND_H
#define BMCCMD_COMMAND_H

#include <string_view>
#include <type_traits>
#include <utility>

#include "libbmccmd.h"
#include "sim/db.h"

namespace bmccmd {

using bmcsim::Database;

// A non-owning reference to the body, so that handing it over allocates
// nothing (and so cannot throw outside the command's guard).
class BodyRef {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, BodyRef>) BodyRef(F &f)
      : object_(&f), call_([](void *o, Database &db) { return (*static_cast<F *>(o))(db); }) {}
  int operator()(Database &db) const { return call_(object_, db); }

 private:
  void *object_;
  int (*call_)(void *, Database &);
};

struct Call {
  const char *command;    // exported name, the key of injected faults
  IPMISession *session;   // must be open unless opening is the command
  int timeout;            // seconds, waited out by an injected time-out
  uint8_t *cc = nullptr;  // completion code of the reply, when it has one
  bool opens_session = false;
  std::string_view target = {};  // what the command acts on, for targeted faults
};

int execute(const Call &call, BodyRef body) noexcept;

// Runs a command on an open session.
template <class F>
int run(const char *command, IPMISession *session, int timeout, uint8_t *cc, F &&body) noexcept {
  return execute(Call{command, session, timeout, cc}, BodyRef(body));
}

// Runs a command on one target (a sensor number, say), which a fault can
// single out.
template <class F>
int run_on(const char *command, std::string_view target, IPMISession *session, int timeout,
           uint8_t *cc, F &&body) noexcept {
  return execute(Call{command, session, timeout, cc, false, target}, BodyRef(body));
}

// Any of the pointers missing: the command is not carried out.
template <class... P>
bool present(const P *...p) {
  return ((p != nullptr) && ...);
}

}  // namespace bmccmd

#endif  // BMCCMD_COMMAND_H
