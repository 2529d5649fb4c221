// The helpers the system classes share (see SystemHelpers.h).

#include "SystemHelpers.h"

#include <strings.h>

#include <cstdlib>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "JobService.h"
#include "ScopedAccess.h"
#include "hookgate.h"

namespace sys {

bool method_entry(const CMPIBroker *b, const CMPIObjectPath *op, const char *method,
                  const char *expected, std::span<const char *const> key_names, CMPIString **keys,
                  CMPIStatus *status) {
  // The path is checked before the method name, so a request wrong in both is answered with the
  // path check's status. keys needs one slot for each entry of key_names, since only that count is
  // passed on.
  if (CheckForValidObjectPath(b, op, key_names.data(), keys, static_cast<int>(key_names.size()),
                              status) != 0)
    return false;
  if (!method || strcasecmp(method, expected) != 0) {
    cw::set_status(b, status, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
    return false;
  }
  return true;
}

bool device_id_text(char (&text)[LIBIPMI_DEVICE_ID_TEXT_SIZE]) {
  cw::Session session;
  return session.open() && CIM_GetDeviceID(session.get(), text, 30) == 0;
}

int store_requested_state(int type, int state, int *previous, std::optional<int> only_from) {
  cw::Store store;
  device *record = nullptr;
  // The record is freed on this path too, as a failed lookup may still have set it; freeing null
  // does nothing.
  if (!store.open() || db_get_device_bytype(store.get(), type, &record) != 0 || !record) {
    std::free(record);
    return -1;
  }
  // Reported before the only_from test, so the caller learns the old value even when nothing is
  // written.
  if (previous) *previous = record->requested_state;
  int rc = 0;
  // A skipped write still counts as success: with state 12 and only_from 11, a record holding 11
  // becomes 12, while one holding 2 stays 2, and both return 0.
  if (!only_from || record->requested_state == *only_from) {
    record->requested_state = state;
    rc = db_set_device(store.get(), record) == 0 ? 0 : -1;
  }
  std::free(record);
  return rc;
}

int request_state_change(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *op,
                         const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status,
                         const char *job_name, bool (*work)(uint16_t)) {
  CMPIStatus st = cw::guarded(
      [&] {
        // Declared outside both lambdas because the argument check fills it and the work step
        // reads it: a RequestedState of 11 reaches the callback as work(11).
        uint16_t state = 0;
        return cw::run_under_job(
            b, op, result, out, {job_name},
            [&] {
              CMPIStatus rc{CMPI_RC_OK, nullptr};
              CMPIData requested = in ? in->ft->getArg(in, "RequestedState", &rc) : CMPIData{};
              // A null in has to be tested by itself, because rc then keeps its initial OK and
              // requested is merely zeroed.
              if (!in || rc.rc != CMPI_RC_OK || (requested.state & CMPI_nullValue) ||
                  GetUINT16Value(requested, &state) != 0)
                return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                                  "RequestedState Parameter is Invalid");
              return CMPIStatus{CMPI_RC_OK, nullptr};
            },
            [&] { return work(state); });
      },
      [] {
        return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      });
  if (status) *status = st;
  return st.rc == CMPI_RC_OK ? 0 : -1;
}

CMPIStatus invoke_request_state_change(const CMPIBroker *b, const CMPIObjectPath *op,
                                       const char *method, const CMPIArgs *in,
                                       const CMPIResult *result, CMPIArgs *out,
                                       StateChangeBody body) {
  CMPIString *keys[std::size(kSystemKeyNames)] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  // The body's return value is dropped because its outcome arrives in st; when the entry check
  // refuses the call, st already holds the reason.
  if (method_entry(b, op, method, "RequestStateChange", kSystemKeyNames, keys, &st))
    body(b, result, op, in, out, keys, &st);
  return st;
}

}  // namespace sys
