// The rules of run.sh's daemon watch (see daemon_watch.h).

#include "daemon_watch.h"

#include <utility>

namespace daemon_watch {

Watch::Watch(Host &host, std::vector<std::string> kept, std::string logs, Rules rules)
    : host_(host), kept_(std::move(kept)), logs_(std::move(logs)), rules_(rules) {}

bool Watch::look() {
  for (const std::string &name : kept_)
    if (host_.running(name).empty() && !keep(name)) return false;
  for (const Follower &follower : kFollowers) follow(follower);
  return true;
}

// The kept daemon NAME has ended: started again after the delay, unless its
// ends within the window, this one counted, have reached the most allowed.
bool Watch::keep(const std::string &name) {
  const Clock::time_point now = host_.now();
  std::deque<Clock::time_point> &ends = ends_[name];
  while (!ends.empty() && now - ends.front() >= rules_.within) ends.pop_front();
  ends.push_back(now);
  if (static_cast<int>(ends.size()) >= rules_.most_ends) {
    host_.say(name + " keeps ending (" + std::to_string(rules_.most_ends) + " times within " +
              std::to_string(rules_.within.count()) + " s): stopping the stack; see " + logs_ +
              "/" + name + ".log");
    return false;
  }
  const std::string gone = host_.recorded(name);
  host_.say(name + (gone.empty() ? "" : " (pid " + gone + ")") + " ended; starting it again");
  host_.sleep(rules_.restart_delay);
  if (host_.start(name)) host_.say(name + " runs again (pid " + host_.running(name) + ")");
  return true;
}

void Watch::follow(const Follower &follower) {
  const std::string name = follower.daemon;
  const std::string now = host_.running(name);
  std::string &was = seen_[name];
  if (!was.empty() && now.empty())
    host_.say(name + " (pid " + was + ") ended; not started again here: the " + follower.service +
              " service's state change starts it (see " + logs_ + "/" + name + ".log)");
  was = now;
}

}  // namespace daemon_watch
