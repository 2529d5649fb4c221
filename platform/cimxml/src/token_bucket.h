// A rate with a burst: `burst` things may happen at once, then `rate` a
// second.  The caller holds the lock of whatever the bucket guards.
#ifndef CIMXML_SRC_TOKEN_BUCKET_H
#define CIMXML_SRC_TOKEN_BUCKET_H

#include <algorithm>
#include <chrono>

namespace cimxml {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  TokenBucket(double burst, double rate) : burst_(burst), rate_(rate), tokens_(burst) {}

  // Takes a token when one is there at `now`; whether it did.
  bool take(Clock::time_point now) {
    refill(now);
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  // Takes a token whether or not one is there: what happened anyway is
  // paid back by the refills to come (a debt of at most one burst).
  void charge(Clock::time_point now) {
    refill(now);
    tokens_ = std::max(-burst_, tokens_ - 1);
  }

  // How long from `now` until a token is there (zero when one is).
  Clock::duration until_token(Clock::time_point now) {
    refill(now);
    if (tokens_ >= 1) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>((1 - tokens_) / rate_));
  }

 private:
  void refill(Clock::time_point now) {
    if (refilled_ != Clock::time_point{} && now > refilled_)
      tokens_ = std::min(burst_,
                         tokens_ + std::chrono::duration<double>(now - refilled_).count() * rate_);
    if (now > refilled_) refilled_ = now;
  }

  double burst_;
  double rate_;
  double tokens_;
  Clock::time_point refilled_{};
};

}  // namespace cimxml

#endif  // CIMXML_SRC_TOKEN_BUCKET_H
