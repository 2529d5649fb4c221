// Which connections the server takes in (see admission.h).

#include "admission.h"

#include <tuple>

namespace cimxml {

Admission::Decision Admission::open(Member& m, Clock::time_point now) {
  m.reading = true;
  m.reading_since = now;
  m.stranger = true;
  m.admitted = false;
  auto it = addresses_.find(m.address);
  const Address seen = it == addresses_.end() ? Address{} : it->second;
  if (seen.connections >= per_address_) return {Verdict::kAddressFull};
  Member* displaced = nullptr;
  if (idle_.size() >= idle_limit_) {
    displaced = to_displace(seen.idle, now);
    if (!displaced) return {Verdict::kStrangersFull};
    let_go(*displaced);
  }
  Address& a = addresses_[m.address];
  ++a.connections;
  ++connections_;
  m.admitted = true;
  count_idle(m, false);
  return {Verdict::kAdmitted, displaced};
}

void Admission::set_reading(Member& m, bool reading, Clock::time_point now) {
  const bool was_idle = idle(m);
  m.reading = reading;
  m.reading_since = now;
  count_idle(m, was_idle);
}

void Admission::logged_in(Member& m) {
  const bool was_idle = idle(m);
  m.stranger = false;
  count_idle(m, was_idle);
}

void Admission::let_go(Member& m) {
  if (!m.admitted) return;
  const bool was_idle = idle(m);
  m.admitted = false;
  count_idle(m, was_idle);
  auto it = addresses_.find(m.address);
  if (it == addresses_.end()) return;
  --connections_;
  if (--it->second.connections == 0) addresses_.erase(it);
}

void Admission::count_idle(Member& m, bool was_idle) {
  const bool now_idle = idle(m);
  if (now_idle == was_idle) return;
  auto it = addresses_.find(m.address);
  if (it == addresses_.end()) return;
  if (now_idle) {
    ++it->second.idle;
    idle_.insert(&m);
  } else {
    --it->second.idle;
    idle_.erase(&m);
  }
}

Admission::Member* Admission::to_displace(unsigned newcomer_idle, Clock::time_point now) {
  // Ranked by: had its kSettleTime, then the idle strangers of its address,
  // then how long it has waited.
  auto rank = [&](const Member* m) {
    return std::tuple(now - m->reading_since >= kSettleTime, addresses_.at(m->address).idle,
                      now - m->reading_since);
  };
  Member* best = nullptr;
  for (Member* m : idle_) {
    if (addresses_.at(m->address).idle < newcomer_idle + 2) continue;
    if (!best || rank(m) > rank(best)) best = m;
  }
  return best;
}

}  // namespace cimxml
