// The one cap on the lines the server logs about what clients do (failed,
// throttled and unchecked logins, refused requests, refused connections):
// kBurst lines at once, then kPerSecond a second, whoever causes them.
// What the cap holds back is counted and said in one line at most every
// kSummaryEvery, so an attacker who makes the server refuse thousands of
// things a second fills neither the log nor the disk, and the
// administrator still learns how much happened.
#ifndef CIMXML_SRC_LOG_CAP_H
#define CIMXML_SRC_LOG_CAP_H

#include <chrono>
#include <mutex>
#include <string>

#include "token_bucket.h"

namespace cimxml {

class LogCap {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a line may be logged at `now`; one that may not is counted.
  bool take(Clock::time_point now = Clock::now());

  // The line that says how many were held back since the last such line,
  // when some were and kSummaryEvery has passed since (always, when
  // `final`); otherwise "".
  std::string summary(Clock::time_point now = Clock::now(), bool final = false);

  static constexpr double kBurst = 50;
  static constexpr double kPerSecond = 1;
  static constexpr std::chrono::seconds kSummaryEvery{10};

 private:
  std::mutex mutex_;
  TokenBucket lines_{kBurst, kPerSecond};
  long held_back_ = 0;
  Clock::time_point first_held_back_{};
  Clock::time_point last_summary_{};
};

}  // namespace cimxml

#endif  // CIMXML_SRC_LOG_CAP_H
