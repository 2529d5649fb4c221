// Runs of events per key (a client address, a user name, a user at an
// address), in a table of fixed size that keeps the hottest keys.
//
// A run is the events of one key with no gap longer than the table's
// `forget_after`; a longer quiet starts a new run.  When the table is full,
// a new key makes room by taking out the runs that have ended, or, when
// none has, the shortest eighth of the runs (the least recent first).  So
// many keys with an event or two each, as from an attacker who changes
// address at every try, never push out a key with a long run: that takes
// longer runs on more keys than the table holds.  Not locked: its owner
// locks.
#ifndef CIMXML_SRC_RUN_TABLE_H
#define CIMXML_SRC_RUN_TABLE_H

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace cimxml {

class RunTable {
 public:
  using Clock = std::chrono::steady_clock;

  struct Run {
    int count = 0;             // events in the run
    Clock::time_point last{};  // of its last event
    // Free for the owner: the throttle keeps here when the key may next
    // be checked.
    Clock::time_point gate{};
  };

  RunTable(std::size_t capacity, std::chrono::seconds forget_after);

  // One more event of `key` at `now`; its run (a new one after a quiet).
  Run& count(const std::string& key, Clock::time_point now);

  // The run `key` is in at `now`, or nullptr (none, or it has ended).
  Run* find(const std::string& key, Clock::time_point now);

  std::size_t size() const { return runs_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  bool ended(const Run& r, Clock::time_point now) const { return now - r.last > forget_after_; }
  void make_room(Clock::time_point now);

  std::size_t capacity_;
  std::chrono::seconds forget_after_;
  std::unordered_map<std::string, Run> runs_;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_RUN_TABLE_H
