// Which connections the server takes in (see admission.h).

#include "admission.h"

#include <tuple>

namespace cimxml {

// The member must not be counted at this point: its fields are reset directly, not through
// recount(), so one still counted would stay in the tables. The address check comes before any
// displacement, so a refused newcomer costs nobody their place.
Admission::Decision Admission::open(Member& m, Clock::time_point now) {
  m.reading = true;
  m.reading_since = now;
  m.stranger = true;
  m.login.clear();
  m.admitted = false;
  if (auto it = addresses_.find(m.address); it != addresses_.end() && it->second >= per_address_)
    return {Verdict::kAddressFull};
  Member* displaced = nullptr;
  // The displaced member leaves before the newcomer is counted, so idle_ keeps its size. With a
  // limit of 0 and idle_ empty, to_displace() returns null and the newcomer is admitted without
  // displacing anyone.
  if (idle_.size() >= idle_limit_ && (displaced = to_displace(now))) let_go(*displaced);
  ++addresses_[m.address];
  ++connections_;
  recount(m, [&] { m.admitted = true; });
  return {Verdict::kAdmitted, displaced};
}

bool Admission::set_reading(Member& m, bool reading, Clock::time_point now) {
  recount(m, [&] {
    m.reading = reading;
    m.reading_since = now;
  });
  // This connection is already in the count, hence <=, where logged_in() compares with >= before
  // it adds one.
  return !owing(m) || owing_of(m.login) <= per_address_;
}

bool Admission::logged_in(Member& m, const std::string& login) {
  if (!login.empty() && !(owing(m) && m.login == login) && owing_of(login) >= per_address_)
    return false;
  recount(m, [&] {
    m.stranger = false;
    m.login = login;
  });
  return true;
}

void Admission::let_go(Member& m) {
  if (!m.admitted) return;
  recount(m, [&] { m.admitted = false; });
  --connections_;
  if (auto it = addresses_.find(m.address); it != addresses_.end() && --it->second == 0)
    addresses_.erase(it);
}

std::vector<Admission::Member*> Admission::trim(Clock::time_point now) {
  std::vector<Member*> out;
  // Each let_go() takes its member out of idle_, so the loop ends.
  while (idle_.size() > idle_limit_) {
    Member* m = to_displace(now);
    let_go(*m);
    out.push_back(m);
  }
  return out;
}

unsigned Admission::owing_of(const std::string& login) const {
  auto it = logins_.find(login);
  return it == logins_.end() ? 0 : it->second;
}

template <class Change>
void Admission::recount(Member& m, Change&& change) {
  const bool was_idle = idle(m);
  const bool was_owing = owing(m);
  // A copy, because change() may replace m.login and it is the old login's count that has to go
  // down.
  const std::string was_login = m.login;
  change();
  if (idle(m) != was_idle) {
    if (was_idle)
      idle_.erase(&m);
    else
      idle_.insert(&m);
  }
  if (was_owing)
    if (auto it = logins_.find(was_login); it != logins_.end() && --it->second == 0)
      logins_.erase(it);
  if (owing(m)) ++logins_[m.login];
}

Admission::Member* Admission::to_displace(Clock::time_point now) const {
  // Ranked by: had its kSettleTime, then how long it has waited.
  auto rank = [&](const Member* m) {
    return std::tuple(now - m->reading_since >= kSettleTime, now - m->reading_since);
  };
  Member* best = nullptr;
  for (Member* m : idle_)
    if (!best || rank(m) > rank(best)) best = m;
  return best;
}

}  // namespace cimxml
