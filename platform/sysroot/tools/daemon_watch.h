// The watch that run.sh keeps over the daemons of its stack's root while it
// serves (the program daemonwatch), as rules over a Host, so that they are
// tested with a fake clock and fake daemons.
//
// Every look:
// - a kept daemon (one named to the watch) that no longer runs is started
//   again after the restart delay, each step said in a line; one that has
//   now ended `most_ends` times within `within` stops the watch (and with
//   it the stack), named, with its log;
// - a daemon that follows its service (clpshelld, the CLP service;
//   kvmhostd, the KVM service: their services' state changes stop and
//   start them) is never started here; that it ended is said, once;
// - every other daemon of the root is left alone.
#ifndef SYSROOT_TOOLS_DAEMON_WATCH_H
#define SYSROOT_TOOLS_DAEMON_WATCH_H

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace daemon_watch {

using Clock = std::chrono::steady_clock;

// What the watch sees of the root and does to it.
class Host {
 public:
  virtual ~Host() = default;
  virtual Clock::time_point now() = 0;
  virtual void sleep(Clock::duration duration) = 0;
  // The pid of the root's live daemon NAME, "" when it does not run.
  virtual std::string running(const std::string &name) = 0;
  // The pid its pid file names, "" when there is none (a start that failed
  // leaves none behind).
  virtual std::string recorded(const std::string &name) = 0;
  // Starts the kept daemon NAME; whether it runs.
  virtual bool start(const std::string &name) = 0;
  // One line of the watch's (the host adds the time and "run.sh: ").
  virtual void say(const std::string &line) = 0;
};

struct Rules {
  Clock::duration restart_delay = std::chrono::seconds(1);
  int most_ends = 5;
  std::chrono::seconds within{60};
};

// The daemons that follow a service, and the service's name.
struct Follower {
  const char *daemon;
  const char *service;
};
inline constexpr Follower kFollowers[] = {{"clpshelld", "CLP"}, {"kvmhostd", "KVM"}};

class Watch {
 public:
  // `kept`: the daemons to keep running; `logs`: the root's log folder,
  // named in the lines.
  Watch(Host &host, std::vector<std::string> kept, std::string logs, Rules rules = {});

  // One look at every watched daemon; false when a kept daemon keeps ending
  // and the stack is to stop.
  bool look();

 private:
  bool keep(const std::string &name);
  void follow(const Follower &follower);

  Host &host_;
  std::vector<std::string> kept_;
  std::string logs_;
  Rules rules_;
  std::map<std::string, std::deque<Clock::time_point>> ends_;
  std::map<std::string, std::string> seen_;
};

}  // namespace daemon_watch

#endif  // SYSROOT_TOOLS_DAEMON_WATCH_H
