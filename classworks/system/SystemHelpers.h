// What the system classes share: the entry of a class's one extrinsic
// method, the BMC's Get Device ID text, the last requested state kept in a
// system's device record, and the RequestStateChange method of the two
// computer systems.

#ifndef SYSTEM_SYSTEMHELPERS_H
#define SYSTEM_SYSTEMHELPERS_H

#include <cmpift.h>

#include <cstdint>
#include <optional>
#include <span>

#include "ClassModule.h"
#include "libbmccmd/chassis.h"

namespace sys {

// Device record types.
constexpr int kBmcDevice = 1;
constexpr int kHostDevice = 2;

// The key names of a class scoped to a system, in key-list order.
inline constexpr const auto &kScopedKeyNames = cw::scoped_key_names;
// The key names of the two computer systems.
inline constexpr const char *kSystemKeyNames[] = {"Name", "CreationClassName"};

// The entry of a class's extrinsic method: the path's keys are checked
// against the class's key names (a failure answers with the check's own
// status) and the method name must be `expected`, in any letter case (else
// {17, "No such method available"}).  True when the method may run; the
// path's key values by key-name index go to keys (room for every name).
bool method_entry(const CMPIBroker *b, const CMPIObjectPath *op, const char *method,
                  const char *expected, std::span<const char *const> key_names, CMPIString **keys,
                  CMPIStatus *status);

// The BMC's Get Device ID reply as text, over a session of its own; false
// when no session opens or the command fails.
bool device_id_text(char (&text)[LIBIPMI_DEVICE_ID_TEXT_SIZE]);

// Stores state as the last requested state of the system's device record
// (read, changed and written back whole); the value it held goes to
// *previous when given.  With only_from given, a record holding another
// value is left as it is.  0, or -1 when the store cannot be read or
// written.
int store_requested_state(int type, int state, int *previous = nullptr,
                          std::optional<int> only_from = std::nullopt);

// The body of a computer system's RequestStateChange (the functions
// PH_<System>RequestStateChange), run under a job named job_name: the
// in-argument "RequestedState" must be a uint16 (else {4, "RequestedState
// Parameter is Invalid"}), work(state) carries the change out and answers
// whether it did.  0, or -1 with *status set.
int request_state_change(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *op,
                         const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status,
                         const char *job_name, bool (*work)(uint16_t state));

// The InvokeMethod of a computer system: the entry of its one method
// RequestStateChange, then its body.
using StateChangeBody = int (*)(const CMPIBroker *, const CMPIResult *, const CMPIObjectPath *,
                                const CMPIArgs *, CMPIArgs *, CMPIString **, CMPIStatus *);
CMPIStatus invoke_request_state_change(const CMPIBroker *b, const CMPIObjectPath *op,
                                       const char *method, const CMPIArgs *in,
                                       const CMPIResult *result, CMPIArgs *out,
                                       StateChangeBody body);

}  // namespace sys

#endif  // SYSTEM_SYSTEMHELPERS_H
