// Which connections the server takes in, apart from its overall limit.
//
// One client address (an address key: an IPv4 address, an IPv6 /64) may
// hold `per_address` connections; the next one is refused.  Connections
// that have not logged in and owe their request (idle strangers: they cost
// the server nothing but a socket, which is all a slow-loris attacker
// wants) may be `idle_strangers` in all.  A new connection that finds them
// at that limit takes the place of one of them, whatever its address
// holds: first one that has had kSettleTime to send its request (a client
// that sends it as soon as it connects is not cut off), and among those
// the one that has waited longest.  So strangers, however many sockets
// they open from however many addresses and however often they open them
// again, never keep out a client that sends its request, and never fill
// the server.
//
// A connection that has logged in and owes a request or its body (kept
// open idle after an answer, or fed slowly) is counted for its login (the
// user name) as well: one login may hold `per_address` of them, as one
// address may connections, wherever they come from.  A connection that
// logs in past that share is refused, and one that would go idle past it
// is let go; so a client with a valid account cannot fill the server with
// connections it holds idle or feeds slowly, while its requests at work
// count against it only as threads (see WorkerPool).
//
// The server keeps its connections (Member) and calls this class, under
// its lock, for every change: a connection that opens, finishes or starts
// owing a request, logs in, or is let go.
#ifndef CIMXML_SRC_ADMISSION_H
#define CIMXML_SRC_ADMISSION_H

#include <chrono>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cimxml {

class Admission {
 public:
  using Clock = std::chrono::steady_clock;

  // One connection as the admission sees it.  `reading` and
  // `reading_since` are changed through set_reading() once admitted.
  struct Member {
    std::string address;  // its address key
    bool reading = true;  // the client owes (part of) a request
    Clock::time_point reading_since{};
    bool stranger = true;   // it has not logged in
    std::string login;      // who it logged in as, once it has
    bool admitted = false;  // counted here (not refused, not let go)
  };

  enum class Verdict { kAdmitted, kAddressFull };
  struct Decision {
    Verdict verdict;
    Member* displaced = nullptr;  // let go to make room: the caller closes it
  };

  Admission(unsigned per_address, unsigned idle_strangers)
      : per_address_(per_address), idle_limit_(idle_strangers) {}

  // A new connection from m.address, owing its request from `now`.
  Decision open(Member& m, Clock::time_point now);

  // False when the connection now owes a request and its login holds more
  // than its share of such connections: the caller lets it go.
  bool set_reading(Member& m, bool reading, Clock::time_point now);
  // The connection's request logged in as `login`: false when that login
  // already holds its share of connections that owe, whether or not this
  // one owes now (it is then not counted for it; the caller refuses the
  // request and lets it go).
  bool logged_in(Member& m, const std::string& login);

  // Not counted any more (closed, or being closed).  Idempotent.
  void let_go(Member& m);

  // Idle strangers past the limit (connections that started to owe a body
  // while their login is checked, or after it was refused, become idle
  // strangers without opening): let go in the order a newcomer would
  // displace them; the caller closes them.
  std::vector<Member*> trim(Clock::time_point now);

  unsigned connections() const { return connections_; }
  std::size_t idle_strangers() const { return idle_.size(); }

  static constexpr std::chrono::seconds kSettleTime{1};

 private:
  static bool idle(const Member& m) { return m.admitted && m.stranger && m.reading; }
  // Counted for its login: logged in (as someone) and owing.
  static bool owing(const Member& m) {
    return m.admitted && !m.stranger && !m.login.empty() && m.reading;
  }
  unsigned owing_of(const std::string& login) const;
  // Applies `change` to the member and counts it again.
  template <class Change>
  void recount(Member& m, Change&& change);
  Member* to_displace(Clock::time_point now) const;

  unsigned per_address_;
  unsigned idle_limit_;
  unsigned connections_ = 0;
  std::unordered_map<std::string, unsigned> addresses_;  // connections of each address
  std::unordered_map<std::string, unsigned> logins_;     // owing connections of each login
  std::unordered_set<Member*> idle_;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_ADMISSION_H
