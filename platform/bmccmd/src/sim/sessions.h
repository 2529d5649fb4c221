// The BMC's session table.  A session ends when it is closed, when the BMC
// is reseeded, or when it has been idle for longer than the BMC's session
// time-out: like a real BMC, the simulated one ends the sessions of a
// process that died without closing them.  Every command on a session
// counts as activity.

#ifndef BMCSIM_SESSIONS_H
#define BMCSIM_SESSIONS_H

#include <cstdint>

#include "sim/db.h"

namespace bmcsim {

// The idle time-out of the default server, in seconds, when the fixture
// names none.
constexpr long long kDefaultSessionTimeout = 60;

// Marks session `id` of state `state_id` used now; false when it is not
// open (closed, timed out, or of an earlier state).
bool touch_session(Database &db, uint32_t id, uint32_t state_id);

// Ends the sessions idle past the time-out.
void end_idle_sessions(Database &db);

// The sessions open now.
long long live_sessions(Database &db);

}  // namespace bmcsim

#endif  // BMCSIM_SESSIONS_H
