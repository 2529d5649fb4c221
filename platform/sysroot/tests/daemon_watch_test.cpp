// The rules of run.sh's daemon watch on a fake clock and fake daemons: a
// kept daemon that ends is started again after the delay, five ends within
// a minute stop the stack, a start that fails counts as one more end, and a
// daemon that follows its service is said once and never started.

#include "daemon_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using daemon_watch::Clock;
using std::chrono::seconds;

// The root's daemons and the watch's doings, in the order they happen:
// its lines as said, "sleep MS", "start NAME".
class FakeHost : public daemon_watch::Host {
 public:
  Clock::time_point now() override { return at; }
  void sleep(Clock::duration duration) override {
    at += duration;
    events_.push_back(
        "sleep " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
  }
  std::string running(const std::string &name) override {
    return live_.count(name) ? live_[name] : "";
  }
  std::string recorded(const std::string &name) override {
    return pid_files_.count(name) ? pid_files_[name] : "";
  }
  // A failing start leaves no pid file, as start-daemon does.
  bool start(const std::string &name) override {
    events_.push_back("start " + name);
    if (failing.count(name)) {
      pid_files_.erase(name);
      return false;
    }
    run(name, std::to_string(next_pid_++));
    return true;
  }
  void say(const std::string &line) override { events_.push_back(line); }

  void run(const std::string &name, const std::string &pid) {
    live_[name] = pid_files_[name] = pid;
  }
  // Ends as a crash does: the pid file stays.
  void end(const std::string &name) { live_.erase(name); }
  std::vector<std::string> take_events() { return std::exchange(events_, {}); }

  Clock::time_point at = Clock::time_point() + std::chrono::hours(1);
  std::set<std::string> failing;

 private:
  std::map<std::string, std::string> live_;
  std::map<std::string, std::string> pid_files_;
  int next_pid_ = 100;
  std::vector<std::string> events_;
};

const std::string kLogs = "/the root/var/log";

TEST(DaemonWatch, AKeptDaemonThatEndsIsStartedAgainASecondLater) {
  FakeHost host;
  host.run("cimomd", "40");
  host.run("alertmaild", "41");
  daemon_watch::Watch watch(host, {"cimomd", "alertmaild"}, kLogs);
  EXPECT_TRUE(watch.look());
  EXPECT_TRUE(host.take_events().empty()) << "nothing is done while they run";

  host.end("cimomd");
  EXPECT_TRUE(watch.look());
  EXPECT_EQ(host.take_events(),
            (std::vector<std::string>{"cimomd (pid 40) ended; starting it again", "sleep 1000",
                                      "start cimomd", "cimomd runs again (pid 100)"}));
  EXPECT_EQ(host.running("alertmaild"), "41") << "the other daemon is left alone";
  EXPECT_TRUE(watch.look());
  EXPECT_TRUE(host.take_events().empty());
}

// Ends at these seconds from the first; whether the last one stops the
// stack.  Ends a minute old or older no longer count.
TEST(DaemonWatch, FiveEndsWithinAMinuteStopTheStack) {
  const struct {
    std::vector<int> ends;
    bool stops;
  } cases[] = {
      {{0, 1, 2, 3, 4}, true},
      {{0, 15, 30, 45, 59}, true},
      {{0, 15, 30, 45, 60}, false},
      {{0, 10, 20, 30, 70, 80, 90}, false},
      {{0, 10, 20, 30, 70, 80, 85, 89}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ends));
    FakeHost host;
    const Clock::time_point first = host.at;
    host.run("snmpd", "7");
    daemon_watch::Watch watch(host, {"snmpd"}, kLogs);
    bool going = true;
    for (std::size_t i = 0; i < c.ends.size() && going; ++i) {
      host.at = first + seconds(c.ends[i]);
      host.end("snmpd");
      host.take_events();
      going = watch.look();
      EXPECT_EQ(going, i + 1 < c.ends.size() || !c.stops) << "end " << i + 1;
    }
    if (c.stops) {
      EXPECT_EQ(host.take_events(),
                (std::vector<std::string>{
                    "snmpd keeps ending (5 times within 60 s): stopping the stack; see " + kLogs +
                    "/snmpd.log"}))
          << "nothing is started once the stack stops";
    }
  }
}

// A daemon that does not start again leaves no pid behind: its next end is
// said without one, and five such ends stop the stack.
TEST(DaemonWatch, AStartThatFailsCountsAsAnEnd) {
  FakeHost host;
  host.failing = {"alertmaild"};
  host.run("alertmaild", "50");
  daemon_watch::Watch watch(host, {"alertmaild"}, kLogs);
  host.end("alertmaild");
  EXPECT_TRUE(watch.look());
  EXPECT_EQ(host.take_events(),
            (std::vector<std::string>{"alertmaild (pid 50) ended; starting it again", "sleep 1000",
                                      "start alertmaild"}));
  for (int look = 2; look <= 4; ++look) {
    EXPECT_TRUE(watch.look()) << look;
    EXPECT_EQ(host.take_events(), (std::vector<std::string>{"alertmaild ended; starting it again",
                                                            "sleep 1000", "start alertmaild"}));
  }
  EXPECT_FALSE(watch.look());
}

// clpshelld and kvmhostd follow their services, which stop and start them:
// an end is said once, naming the service, and nothing is started; a daemon
// neither kept nor following a service is left alone.
TEST(DaemonWatch, ADaemonThatFollowsItsServiceIsSaidOnceAndNotStarted) {
  FakeHost host;
  host.run("cimomd", "5");
  host.run("clpshelld", "7");
  host.run("solbridge", "9");
  daemon_watch::Watch watch(host, {"cimomd"}, kLogs);
  EXPECT_TRUE(watch.look());
  host.end("clpshelld");
  host.end("solbridge");
  EXPECT_TRUE(watch.look());
  EXPECT_TRUE(watch.look());
  host.run("clpshelld", "8");  // the CLP service started it again
  EXPECT_TRUE(watch.look());
  host.run("kvmhostd", "11");
  EXPECT_TRUE(watch.look());
  host.end("clpshelld");
  host.end("kvmhostd");
  EXPECT_TRUE(watch.look());
  EXPECT_EQ(host.take_events(),
            (std::vector<std::string>{
                "clpshelld (pid 7) ended; not started again here: the CLP service's state change "
                "starts it (see " +
                    kLogs + "/clpshelld.log)",
                "clpshelld (pid 8) ended; not started again here: the CLP service's state change "
                "starts it (see " +
                    kLogs + "/clpshelld.log)",
                "kvmhostd (pid 11) ended; not started again here: the KVM service's state change "
                "starts it (see " +
                    kLogs + "/kvmhostd.log)"}));
}

}  // namespace
