// How clpshelld answers each request (state.h).  Jobs and sessions are
// found by their exact InstanceID or Name; a request the daemon cannot
// serve gets a refused reply with the reason.

#include <algorithm>
#include <cstring>

#include "state.h"

namespace clpshelld {

namespace {

// Turns one decoded request into one reply, working on the State that the caller passes in.
// Queries copy what they need into the reply, so it shares nothing with the state. Deleting a job
// and modifying a session go through changed, which edits a copy, saves it and only then makes it
// current. Nothing here locks the state, so calls on the same State must not overlap.
clpwire::Reply refused(std::string reason) {
  clpwire::Reply r;
  r.type = SMP_REFUSED_REPLY;
  r.reason = std::move(reason);
  return r;
}

clpwire::Reply typed(std::int32_t type) {
  clpwire::Reply r;
  r.type = type;
  return r;
}

// A job without an id matches no request, because an empty optional is not equal to any string. If
// ids repeat, the first job is found.
auto job_named(std::vector<clpwire::Job> &jobs, const std::string &id) {
  return std::find_if(jobs.begin(), jobs.end(),
                      [&](const clpwire::Job &j) { return j.instance_id == id; });
}

auto session_named(std::vector<ClpSessionRecord> &sessions, const char *name) {
  return std::find_if(sessions.begin(), sessions.end(), [&](const ClpSessionRecord &s) {
    // The comparison stops at the size of the field, so a stored name without a NUL is not read
    // past its end.
    return std::strncmp(s.Name, name, sizeof s.Name) == 0;
  });
}

// Applies the flagged fields of a modify request; other bits are ignored.
void apply(ClpSessionRecord &session, const ClpSessionRecord &change, std::uint32_t mask) {
  if (mask & SMP_MODIFY_DEFAULT_TARGET)
    std::memcpy(session.CurrentDefaultTarget, change.CurrentDefaultTarget,
                sizeof session.CurrentDefaultTarget);
  if (mask & SMP_MODIFY_KEEP_TIME) session.KeepTime = change.KeepTime;
  if (mask & SMP_MODIFY_OUTPUT_FORMAT) session.OutputFormat = change.OutputFormat;
}

// Applies a change to a copy of the state, which replaces the state once
// it is kept.
template <class Change>
clpwire::Reply changed(State &state, Change &&change) {
  // The change works on this copy, so a refusal or a failed save leaves the served state as it
  // was.
  State next = state;
  clpwire::Reply r = change(next);
  // A refused change returns before the save, so the file is not rewritten for nothing.
  if (r.type == SMP_REFUSED_REPLY) return r;
  std::string error;
  // With no file set, changes live in memory only. When a save fails the client is refused and the
  // old state stays, so memory does not run ahead of the file.
  if (!state.file.empty() && !save_state(state.file, next, &error))
    return refused("the change could not be kept: " + error);
  state = std::move(next);
  return r;
}

}  // namespace

clpwire::Reply handle(State &state, const clpwire::Request &q) {
  switch (q.type) {
    case SMP_JOBS_REQUEST: {
      clpwire::Reply r = typed(SMP_JOBS_REPLY);
      r.jobs = state.jobs;
      return r;
    }
    case SMP_JOB_REQUEST: {
      clpwire::Reply r = typed(SMP_JOB_REPLY);
      // An unknown job is not refused here: the reply has its normal type without the job.
      // Deleting an unknown job, in contrast, is refused.
      if (auto it = job_named(state.jobs, q.name); it != state.jobs.end()) {
        r.present = true;
        r.jobs.push_back(*it);
      }
      return r;
    }
    case SMP_DELETE_JOB_REQUEST:
      return changed(state, [&](State &next) {
        // The lookup has to be in next, since an iterator into state.jobs could not be used to
        // erase from the copy.
        auto it = job_named(next.jobs, q.name);
        if (it == next.jobs.end()) return refused("no such job");
        // Only the job goes. Its entry in the errors list stays and is still reported.
        next.jobs.erase(it);
        return typed(SMP_DELETE_JOB_REPLY);
      });
    case SMP_ERRORS_REQUEST: {
      clpwire::Reply r = typed(SMP_ERRORS_REPLY);
      // Errors are kept as Job records, so they travel in the jobs field, and the reply type tells
      // the two lists apart.
      r.jobs = state.errors;
      return r;
    }
    case SMP_SESSIONS_REQUEST: {
      clpwire::Reply r = typed(SMP_SESSIONS_REPLY);
      r.sessions = state.sessions;
      return r;
    }
    case SMP_SESSION_REQUEST: {
      clpwire::Reply r = typed(SMP_SESSION_REPLY);
      if (auto it = session_named(state.sessions, q.name.c_str()); it != state.sessions.end()) {
        r.present = true;
        r.sessions.push_back(*it);
      }
      return r;
    }
    case SMP_MODIFY_SESSION_REQUEST:
      return changed(state, [&](State &next) {
        auto it = session_named(next.sessions, q.session.Name);
        if (it == next.sessions.end()) return refused("no such session");
        // A mask with none of the known bits changes nothing, but the state is still saved and the
        // request is answered as done.
        apply(*it, q.session, q.mask);
        return typed(SMP_MODIFY_SESSION_REPLY);
      });
    case SMP_CONFIG_REQUEST: {
      clpwire::Reply r = typed(SMP_CONFIG_REPLY);
      r.config = state.config;
      return r;
    }
    default:
      return refused("unknown request");
  }
}

}  // namespace clpshelld
