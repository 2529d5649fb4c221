// Runs of events per key (see run_table.h).

#include "run_table.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace cimxml {

RunTable::RunTable(std::size_t capacity, std::chrono::seconds forget_after)
    : capacity_(std::max<std::size_t>(capacity, 8)), forget_after_(forget_after) {}

RunTable::Run& RunTable::count(const std::string& key, Clock::time_point now) {
  auto it = runs_.find(key);
  if (it == runs_.end()) {
    if (runs_.size() >= capacity_) make_room(now);
    it = runs_.emplace(key, Run{}).first;
  }
  Run& r = it->second;
  if (r.count > 0 && ended(r, now)) r = Run{};
  r.last = now;
  if (r.count < INT_MAX) ++r.count;
  return r;
}

RunTable::Run* RunTable::find(const std::string& key, Clock::time_point now) {
  auto it = runs_.find(key);
  if (it == runs_.end() || ended(it->second, now)) return nullptr;
  return &it->second;
}

void RunTable::make_room(Clock::time_point now) {
  std::erase_if(runs_, [&](const auto& entry) { return ended(entry.second, now); });
  if (runs_.size() < capacity_) return;
  // The shortest runs go, the least recent of equal ones first: a whole
  // eighth at once, so that the scan is paid once per many new keys.
  std::vector<std::pair<int, Clock::time_point>> heat;
  heat.reserve(runs_.size());
  for (const auto& [key, run] : runs_) heat.emplace_back(run.count, run.last);
  const std::size_t out = std::max<std::size_t>(1, capacity_ / 8);
  std::nth_element(heat.begin(), heat.begin() + static_cast<std::ptrdiff_t>(out - 1), heat.end());
  const auto coolest_kept = heat[out - 1];
  std::size_t taken = 0;
  for (auto it = runs_.begin(); it != runs_.end() && taken < out;) {
    if (std::pair(it->second.count, it->second.last) <= coolest_kept) {
      it = runs_.erase(it);
      ++taken;
    } else {
      ++it;
    }
  }
}

}  // namespace cimxml
