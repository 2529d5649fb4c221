// What clpshelld keeps: its configuration, its jobs, the errors of its
// failed jobs and the live CLP sessions, all seeded from a JSON fixture, and
// how each request changes or reads them.
#ifndef CLPSHELLD_STATE_H
#define CLPSHELLD_STATE_H

#include <string>
#include <vector>

#include "clppacket.h"
#include "messages.h"

namespace clpshelld {

struct State {
  // Where changes are kept (the root's /conf/clpshelld.json); empty when
  // they are kept nowhere.
  std::string file;
  ClpConfig config{};
  std::vector<clpwire::Job> jobs;
  // One entry per failed job: the job's InstanceID and its error details.
  // Entries outlive their jobs, as error records do.
  std::vector<clpwire::Job> errors;
  std::vector<ClpSessionRecord> sessions;
};

// Reads the fixture (see fixtures/default/clpshelld.json for the shape).
// False with a message when the file cannot be read or does not fit: a
// wrong type, a session or configuration text longer than its field.
// state->file is left as it was.
bool load_fixture(const std::string &path, State *state, std::string *error);

// Writes the state in the fixture's shape, with its error list beside the
// jobs (errors outlive their jobs), to a new file that then replaces
// `path`; false with a message when it cannot.
bool save_state(const std::string &path, const State &state, std::string *error);

// Serves one request; the reply's type says whether it was served.  A
// request that changes the state (a job deleted, a session modified) is
// answered only once the change is kept in state.file; when it cannot be
// kept the request is refused and the state stays as it was.
clpwire::Reply handle(State &state, const clpwire::Request &request);

}  // namespace clpshelld

#endif  // CLPSHELLD_STATE_H
