// Which connections the server takes in, apart from its overall limit.
//
// One client address (an address key: an IPv4 address, an IPv6 /64) may
// hold `per_address` connections; the next one is refused.  Connections
// that have not logged in and owe their request (idle strangers: they cost
// the server nothing but a socket, which is all a slow-loris attacker
// wants) may be `idle_strangers` in all.  A new connection that finds them
// at that limit takes the place of an idle stranger of an address holding
// at least two more of them than the newcomer's own; otherwise the
// newcomer is refused.  The one displaced is, first, one that has had
// kSettleTime to send its request (a client that sends it as soon as it
// connects is not cut off), then one of the address holding the most, then
// the one that has waited longest.  So strangers, however many sockets
// they open from however many addresses and however often they open them
// again, leave room for a client of another address, and never fill the
// server; a client with one connection at a time is never displaced.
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

namespace cimxml {

class Admission {
 public:
  using Clock = std::chrono::steady_clock;

  // One connection as the admission sees it.  `reading` and
  // `reading_since` are changed through set_reading() once admitted.
  struct Member {
    std::string address;      // its address key
    bool reading = true;      // the client owes (part of) a request
    Clock::time_point reading_since{};
    bool stranger = true;     // it has not logged in
    bool admitted = false;    // counted here (not refused, not let go)
  };

  enum class Verdict { kAdmitted, kAddressFull, kStrangersFull };
  struct Decision {
    Verdict verdict;
    Member* displaced = nullptr;  // let go to make room: the caller closes it
  };

  Admission(unsigned per_address, unsigned idle_strangers)
      : per_address_(per_address), idle_limit_(idle_strangers) {}

  // A new connection from m.address, owing its request from `now`.
  Decision open(Member& m, Clock::time_point now);

  void set_reading(Member& m, bool reading, Clock::time_point now);
  void logged_in(Member& m);

  // Not counted any more (closed, or being closed).  Idempotent.
  void let_go(Member& m);

  unsigned connections() const { return connections_; }
  std::size_t idle_strangers() const { return idle_.size(); }

  static constexpr std::chrono::seconds kSettleTime{1};

 private:
  struct Address {
    unsigned connections = 0;
    unsigned idle = 0;  // idle strangers
  };
  static bool idle(const Member& m) { return m.admitted && m.stranger && m.reading; }
  void count_idle(Member& m, bool was_idle);
  Member* to_displace(unsigned newcomer_idle, Clock::time_point now);

  unsigned per_address_;
  unsigned idle_limit_;
  unsigned connections_ = 0;
  std::unordered_map<std::string, Address> addresses_;
  std::unordered_set<Member*> idle_;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_ADMISSION_H
