// The cap on the server's lines about clients (see log_cap.h).

#include "log_cap.h"

#include <algorithm>

namespace cimxml {

// Lets log lines through while the token bucket allows and counts the rest, until summary()
// reports that count in one line and starts again from zero.
bool LogCap::take(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_.take(now)) return true;
  if (held_back_++ == 0) first_held_back_ = now;
  return false;
}

std::string LogCap::summary(Clock::time_point now, bool final) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_back_ == 0 || (!final && now - last_summary_ < kSummaryEvery)) return "";
  // Rounded up, and never below 1 in the text: 2.1 s reads as 3 s, no elapsed time as 1 s.
  const auto seconds =
      std::chrono::ceil<std::chrono::seconds>(std::max(now - first_held_back_, Clock::duration{}));
  const bool one = held_back_ == 1;
  std::string line = std::to_string(held_back_) + (one ? " line" : " lines") +
                     " about logins, refused requests and refused connections " +
                     (one ? "was" : "were") + " not logged (in " +
                     std::to_string(std::max<long long>(1, seconds.count())) + " s)";
  held_back_ = 0;
  last_summary_ = now;
  return line;
}

}  // namespace cimxml
