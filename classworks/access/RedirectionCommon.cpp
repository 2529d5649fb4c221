// What the redirection classes share (Redirection.h): the method's
// argument and early answers, the job run that may answer a status of its
// own, the key check, the stored requested states and the remote-media
// configuration.

#include <strings.h>

#include <cstring>

#include "Redirection.h"
#include "ScopedAccess.h"
#include "hookgate.h"

namespace redir {

// Turns a method's input into a checked state, carries a status out of the job's work, and moves
// requested states between callers and the store. In a state change, requested_state serves as the
// job's check and fills the variable that the work then reads, so the check has to come first. A
// stored state is addressed by class name, key name and key value together, and reads back only
// under the three texts it was written with.
CMPIStatus requested_state(const CMPIBroker *b, const CMPIArgs *in, uint16_t *state) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData value{};
  if (in) value = in->ft->getArg(in, "RequestedState", &rc);
  if (!in || rc.rc != CMPI_RC_OK || GetUINT16Value(value, state) != 0)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "RequestedState Parameter is Invalid");
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

void answer_failed(const CMPIResult *result) {
  // For requests that end before run_with_note is reached.
  cw::job_detail::return_value(result, CMPI_uint32, 2);
}

CMPIStatus run_with_note(const CMPIBroker *b, const CMPIObjectPath *request,
                         const CMPIResult *result, CMPIArgs *out, const cw::JobMethod &method,
                         const std::function<CMPIStatus()> &check,
                         const std::function<bool(CMPIStatus *note)> &work) {
  // The work writes here through a reference, so it has to finish before run_under_job returns.
  CMPIStatus note{CMPI_RC_OK, nullptr};
  CMPIStatus st = cw::run_under_job(b, request, result, out, method, check,
                                    std::function<bool()>([&] { return work(&note); }));
  // A failed job status wins over the note. When a KVM enable finds the server running, the work
  // answers true with a note of 11, and with st OK the caller gets that 11.
  return st.rc == CMPI_RC_OK && note.rc != CMPI_RC_OK ? note : st;
}

bool is_request_state_change(const char *method) {
  return method && strcasecmp(method, "RequestStateChange") == 0;
}

int scoped_key_values(const CMPIBroker *b, const CMPIObjectPath *path, CMPIString **values,
                      CMPIStatus *status) {
  // Cleared first, so a caller can test a key for null even when the path check stops early.
  for (int i = 0; i < 4; ++i) values[i] = nullptr;
  return CheckForValidObjectPath(b, path, cw::name_first_scoped_key_names.data(), values, 4,
                                 status);
}

int stored_request(DBHandle handle, const char *cim_class, const char *key_name,
                   const char *key_value) {
  req_state_change row{};
  cw::copy_text(row.class_name, cim_class);
  cw::copy_text(row.key_name, key_name);
  cw::copy_text(row.key_value, key_value);
  return db_get_req_state_change(handle, &row) == 0 ? row.requested_state : 0;
}

int stored_request(const char *cim_class, const char *key_name, const char *key_value, int *state) {
  cw::Store store;
  // *state is left untouched on this path.
  if (!store.open()) return -1;
  *state = stored_request(store.get(), cim_class, key_name, key_value);
  return 0;
}

int store_request(DBHandle handle, const char *cim_class, const char *key_name,
                  const char *key_value, int state) {
  req_state_change row{};
  cw::copy_text(row.class_name, cim_class);
  cw::copy_text(row.key_name, key_name);
  cw::copy_text(row.key_value, key_value);
  row.requested_state = state;
  return db_set_req_state_change(handle, &row);
}

void read_remote_media(RMediaCfg *cfg) {
  if (CIM_GetRMediaCfg(cfg) == 0) return;
  *cfg = RMediaCfg{};
  for (RMediaEntry &entry : cfg->Entry) entry.InUse = VMEDIA_NOT_IN_USE;
}

}  // namespace redir
