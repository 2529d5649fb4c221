// The serial-over-LAN console's state changes and its processes: the
// console session is the sibling process solbridge, ended with "killall
// solbridge"; conterm is the console process.  Both are reached through
// the command runner, so under a system root only that root's own are seen
// or ended.
//
// A requested state is recorded in the store first, and the session is
// ended only once it is: a change whose write failed is a failed change,
// with nothing ended.  The process listings are read straight from their
// pipes, with no scratch file.

#include <cstdio>

#include "AccessCommon.h"
#include "BmcAccess.h"
#include "Redirection.h"
#include "bmc/command.h"

namespace {

// Opens the main store for a change, runs it and closes the store; -1 when
// the store cannot be opened or closed, else the change's answer.
template <class Change>
int with_store(Change &&change) {
  DBHandle handle = nullptr;
  if (PH_CreateDBHandle(&handle) != 0 || !handle) return -1;
  int rc = change(handle);
  if (PH_CloseDBHandle(handle) != 0) rc = -1;
  return rc;
}

// Ends the console session, if one runs: -1 only when the command could
// not be run at all.
int end_session() { return bmc_system("killall solbridge") == -1 ? -1 : 0; }

}  // namespace

int PH_HandleRequestStateChange(int state) {
  return cw::guarded(
      [&] {
        return with_store([&](DBHandle handle) {
          textSAP row{};
          if (db_get_all_textSAP(handle, &row) != 0 || row.enabled_state == 3) return -1;
          if (db_modify_textSAP_rs(handle, state) != 0) return -1;
          return state == 6 ? end_session() : 0;
        });
      },
      [] { return -1; });
}

int PH_HandleTRSRequestStateChange(int state) {
  return cw::guarded(
      [&] {
        return with_store([&](DBHandle handle) {
          if (db_modify_trs_rs(handle, state, state == 3 ? 3 : 6) != 0) return -1;
          return state == 3 ? end_session() : 0;
        });
      },
      [] { return -1; });
}

int PH_ModifyInstance(const textSAP *row) {
  if (!row) return -1;
  return with_store([&](DBHandle handle) { return db_modify_textSAP(handle, row) == 0 ? 0 : -1; });
}

int PH_CheckRequestedStates(int state) { return state == 6 ? 0 : -1; }

int PH_GetProcessState(void) {
  return cw::guarded(
      [] { return mgmt::process_listed("ps ax | grep  conterm", "conterm") ? 0 : -1; },
      [] { return -1; });
}

int PH_SetEnabledState(int *state) {
  if (!state) return -1;
  return cw::guarded(
      [&] {
        if (!mgmt::process_listed("ps ax | grep solbridge", "solbridge")) return -1;
        *state = 2;
        return 0;
      },
      [] { return -1; });
}
