// The server's side of a login: reading HTTP Basic credentials exactly,
// throttling the addresses and user names that keep failing.
#ifndef CIMXML_SRC_LOGIN_GUARD_H
#define CIMXML_SRC_LOGIN_GUARD_H

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "run_table.h"
#include "token_bucket.h"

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

// Failed logins, counted in runs (see RunTable) per client address (an
// address key: see address_key) and per user name, in one table of fixed
// size that keeps the hottest.
//
// The first kFreeFailures of a run cost nothing.  From then on every
// failure's answer waits longer, doubling from kFirstDelay up to kMaxDelay,
// and the address or name is checked once at a time, no sooner than that:
// a login that comes before its turn is not checked at all (admit() says
// when to come back; the server answers 503), so parallel connections
// gain an attacker nothing.  Over all addresses and names together,
// failures may come kGlobalBurst at once and then kGlobalRate a second;
// past that, logins are not checked until the rate is kept again, so
// changing address at every try gains nothing either.  An address that
// logged in as a user within kKnownFor passes every gate for that user
// (until it fails as that user), so the user keeps working while its name
// or its address is under attack; any other right password is answered
// the moment it is checked, but may have to wait for its turn.
class LoginGuard {
 public:
  using Clock = std::chrono::steady_clock;

  struct Failure {
    int in_a_row;                     // of the address, this one included
    int for_user;                     // of the user name, this one included (0: none given)
    std::chrono::milliseconds delay;  // before this failure's answer
  };

  // What holds a login back.
  enum class Hold { kNone, kAddress, kUserName, kRate };

  // Whether a login may be checked now.  Granting it gives the address and
  // the name, when they are being throttled, their next turn no sooner
  // than this login's failure would.
  struct Turn {
    bool granted = true;
    std::chrono::seconds retry_after{0};  // when not granted: when to come back
    Hold held_by = Hold::kNone;
  };
  Turn admit(const std::string& address, const std::string& user,
             Clock::time_point now = Clock::now());

  // Credentials that could not be read (refused whatever happens): a
  // failure of the address alone, counted as if checked when admit()
  // grants the address its turn; otherwise nothing is counted, least of
  // all against the global rate, which the client's own address throttle
  // already holds back.  The turn, granted or not.
  Turn unreadable(const std::string& address, Clock::time_point now = Clock::now());

  // Counts a failed login of `user` (empty: credentials that could not be
  // read, counted for the address alone) from `address` at `now`.
  Failure failed(const std::string& address, const std::string& user = "",
                 Clock::time_point now = Clock::now());

  // A right password: the address passes the gates for that user from now
  // on, and the turn this check took is given back.  The runs are not
  // shortened: a success of an attacker's own account must not buy
  // guesses at another's.
  void succeeded(const std::string& address, const std::string& user,
                 Clock::time_point now = Clock::now());

  // Counts a login the BMC could not check, whoever asked: `in_a_row`
  // counts them all until the BMC has gone kForgetAfter without one.
  // Never delayed.
  Failure unanswered(Clock::time_point now = Clock::now());

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kMaxDelay{8000};
  static constexpr std::chrono::seconds kForgetAfter{60};
  static constexpr std::size_t kMaxRuns = 2048;
  static constexpr double kGlobalRate = 5;  // failures a second
  static constexpr double kGlobalBurst = 50;
  static constexpr std::chrono::minutes kKnownFor{15};
  static constexpr std::size_t kMaxKnown = 256;

 private:
  // The wait before the answer to the n-th failure of a run.
  static std::chrono::milliseconds delay_of(int failures);
  static std::string known_key(const std::string& address, const std::string& user) {
    return address + '\n' + user;
  }

  std::mutex mutex_;
  RunTable runs_{kMaxRuns, kForgetAfter};
  std::unordered_map<std::string, Clock::time_point> known_;  // address and user: last success
  TokenBucket failures_{kGlobalBurst, kGlobalRate};  // failures the global rate still allows
};

}  // namespace cimxml

#endif  // CIMXML_SRC_LOGIN_GUARD_H
