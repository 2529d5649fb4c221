// The common course of a libbmccmd command (see command.h).

#include "cmd/command.h"

#include "bmc/sleep.h"
#include "sim/faults.h"
#include "sim/sessions.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

bool looks_open(const IPMISession *s) { return s && s->Magic == LIBIPMI_SESSION_MAGIC; }

int result_of(int answer) {
  if (answer > 0) return LIBIPMI_E_COMPLETION(answer);
  return answer;
}

// A failed command leaves a non-zero completion code in its reply.
void mark_reply(uint8_t *cc, int result) {
  if (!cc || result == LIBIPMI_E_SUCCESS) return;
  if (LIBIPMI_STATUS(result) == LIBIPMI_STATUS_COMPLETION)
    *cc = static_cast<uint8_t>(result & 0xFF);
  else if (result == LIBIPMI_E_TIMEOUT)
    *cc = IPMI_CC_TIMEOUT;
  else
    *cc = IPMI_CC_UNSPECIFIED;
}

// The fault set for the command, else the one set for it on its target.
std::optional<bmcsim::ActiveFault> take_call_fault(Database &db, const Call &call) {
  auto fault = bmcsim::take_fault(db, call.command);
  if (!fault && !call.target.empty())
    fault = bmcsim::take_fault(db, bmcsim::fault_key(call.command, call.target));
  return fault;
}

}  // namespace

int execute(const Call &call, BodyRef body) noexcept {
  int result = LIBIPMI_E_FAILED;
  bool wait = false;
  try {
    if (call.opens_session ? call.session == nullptr : !looks_open(call.session)) {
      mark_reply(call.cc, result);
      return result;
    }
    auto db = Database::open_state();
    bmcsim::Transaction tx(*db);
    if (!call.opens_session &&
        !bmcsim::touch_session(*db, call.session->SessionID, call.session->StateID)) {
      result = LIBIPMI_E_FAILED;
    } else if (auto fault = take_call_fault(*db, call)) {
      switch (fault->mode) {
        case bmcsim::FaultMode::kFail:
          result = fault->value;
          break;
        case bmcsim::FaultMode::kCompletionCode:
          result = LIBIPMI_E_COMPLETION(fault->value);
          break;
        case bmcsim::FaultMode::kTimeout:
          result = LIBIPMI_E_TIMEOUT;
          wait = true;
          break;
      }
    } else {
      bmcsim::Savepoint changes(*db);
      result = result_of(body(*db));
      if (result == LIBIPMI_E_SUCCESS) changes.release();
    }
    bmcsim::log_call(*db, call.command, result);
    tx.commit();
  } catch (...) {
    result = LIBIPMI_E_FAILED;
  }
  // Waited outside the transaction: a silent BMC holds no lock.
  if (wait) bmc_usleep(call.timeout > 0 ? static_cast<unsigned long>(call.timeout) * 1000000UL : 0);
  mark_reply(call.cc, result);
  return result;
}

}  // namespace bmccmd
