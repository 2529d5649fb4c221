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
bool load_fixture(const std::string &path, State *state, std::string *error);

// Serves one request; the reply's type says whether it was served.
clpwire::Reply handle(State &state, const clpwire::Request &request);

}  // namespace clpshelld

#endif  // CLPSHELLD_STATE_H
