// The server's side of a login: reading HTTP Basic credentials exactly,
// slowing down a peer that keeps failing, and thinning the log of what
// fails.
#ifndef CIMXML_SRC_LOGIN_GUARD_H
#define CIMXML_SRC_LOGIN_GUARD_H

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cimxml {

struct Credentials {
  std::string user, password;
  ~Credentials();  // wipes the password
};

// The user name and password of an Authorization header value
// ("Basic base64(user:password)"); nullopt when it is not Basic, not
// strictly base64, has no colon, an empty user name, a part longer than
// max_length, or a NUL anywhere (a C caller would see a shorter password
// than the one sent).
std::optional<Credentials> basic_credentials(std::string_view header, std::size_t max_length);

// Failed logins per peer address.  The first few failures of a peer are
// answered at once; from then on every failure's answer waits longer,
// doubling up to a cap, until the peer has not failed for a while.  A
// correct login is never delayed, so an administrator who shares the
// attacker's address still gets in.
class LoginGuard {
 public:
  using Clock = std::chrono::steady_clock;

  struct Failure {
    int in_a_row;                     // this peer's failures, this one included
    std::chrono::milliseconds delay;  // before this failure's answer
    bool worth_logging;               // the first ones, then one in a hundred
  };

  // Counts a failed login of `peer` at `now`.
  Failure failed(const std::string& peer, Clock::time_point now = Clock::now());

  // Counts a login the BMC could not check, whoever asked: `in_a_row`
  // counts them all until the BMC has gone kForgetAfter without one, and
  // the log is thinned as for failures.  Never delayed.
  Failure unanswered(Clock::time_point now = Clock::now());

  // Counts a request that the authorization policy refused, whoever sent
  // it, as unanswered() counts: thinned for the log, never delayed.
  Failure denied(Clock::time_point now = Clock::now());

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kMaxDelay{8000};
  static constexpr std::chrono::seconds kForgetAfter{60};
  static constexpr std::size_t kMaxPeers = 4096;

 private:
  struct Record {
    int failures = 0;
    Clock::time_point last{};
  };
  // One more in the record's run (a new run after a quiet kForgetAfter);
  // the count, this one included.
  static int count(Record& r, Clock::time_point now);
  static bool worth_logging(int in_a_row) { return in_a_row <= 10 || in_a_row % 100 == 0; }
  // One more in a run that is never delayed.
  Failure counted(Record& r, Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Record> peers_;
  Record unanswered_;
  Record denied_;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_LOGIN_GUARD_H
