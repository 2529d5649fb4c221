// Basic credentials and the failed-login guard (see login_guard.h).

#include "login_guard.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "bmc/text.h"

namespace cimxml {

namespace {

// Reads Basic credentials and decides when a login may be checked. admit() belongs before the
// password check and failed() or succeeded() after it, since a granted turn moves the gates ahead
// and the outcome then sets them. Runs of failures are kept per address and per user name in one
// table, told apart by key prefix, while a token bucket limits failures overall. A recent success
// lets its address and user pass both. One mutex guards all of this state.
int base64_digit(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict base64: the alphabet, then at most two '=' that complete the last
// group; nullopt for anything else.
std::optional<std::string> base64_decode(std::string_view in) {
  std::size_t end = in.size();
  while (end > 0 && in.size() - end < 2 && in[end - 1] == '=') --end;
  // Padding may be missing, but if present must complete a group of four: "YQ==" and "YQ" both
  // give "a", "YQ=" is refused.
  if (in.size() % 4 != 0 && end != in.size()) return std::nullopt;
  std::string out;
  out.reserve(end * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int d = base64_digit(static_cast<unsigned char>(in[i]));
    if (d < 0) return std::nullopt;
    // Old bits run off the top of the unsigned value harmlessly, as only the low `count` bits are
    // still to be used.
    bits = (bits << 6) | static_cast<unsigned>(d);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  if (count >= 6) return std::nullopt;  // a lone digit encodes no byte
  return out;
}

}  // namespace

Credentials::~Credentials() { explicit_bzero(password.data(), password.size()); }

std::optional<Credentials> basic_credentials(std::string_view header, std::size_t max_length) {
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  const std::size_t space = header.find(' ');
  if (space == std::string_view::npos ||
      !bmc::equal_ignoring_case(header.substr(0, space), "Basic"))
    return std::nullopt;
  std::string_view token = header.substr(space + 1);
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  std::optional<std::string> decoded = base64_decode(token);
  if (!decoded) return std::nullopt;
  std::optional<Credentials> out;
  const std::size_t colon = decoded->find(':');
  // The first colon splits, so a password may hold colons: "user:a:b" gives the password "a:b". An
  // empty password passes, an empty user name does not.
  if (colon != std::string::npos && colon > 0 && colon <= max_length &&
      decoded->size() - colon - 1 <= max_length && decoded->find('\0') == std::string::npos) {
    out.emplace();
    out->user = decoded->substr(0, colon);
    out->password = decoded->substr(colon + 1);
  }
  // The decoded text holds the password in clear, so it is wiped on refusal as well.
  explicit_bzero(decoded->data(), decoded->size());
  return out;
}

std::chrono::milliseconds LoginGuard::delay_of(int failures) {
  if (failures <= kFreeFailures) return std::chrono::milliseconds{0};
  // Failures 1 to 3 give 0, the 4th 250 ms, the 5th 500 ms, the 9th and later 8000 ms; the bound
  // of 16 keeps a long run from overflowing the shift.
  const int doublings = std::min(failures - kFreeFailures - 1, 16);
  return std::min(kMaxDelay, std::chrono::milliseconds(kFirstDelay.count() << doublings));
}

LoginGuard::Turn LoginGuard::admit(const std::string& address, const std::string& user,
                                   Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked up before the gates and the global rate, so a known pair skips both; an expired entry
  // is removed and the login judged like any other.
  if (auto k = known_.find(known_key(address, user)); k != known_.end()) {
    if (now - k->second <= kKnownFor) return Turn{};
    known_.erase(k);
  }
  RunTable::Run* throttled[] = {runs_.find("address " + address, now),
                                user.empty() ? nullptr : runs_.find("user " + user, now)};
  const Hold held_by[] = {Hold::kAddress, Hold::kUserName};
  auto seconds_until = [&](Clock::time_point t) {
    // At least one clock tick, rounded up, so a refused login is never told to come back in 0 s:
    // 250 ms becomes 1 s.
    return std::chrono::ceil<std::chrono::seconds>(std::max(t - now, Clock::duration{1}));
  };
  for (int i = 0; i < 2; ++i) {
    RunTable::Run* r = throttled[i];
    // A run of exactly 3 stays throttled: its own delay is 0, but granting a turn puts its gate
    // 250 ms ahead, the delay of a 4th failure.
    if (r && r->count < kFreeFailures) throttled[i] = r = nullptr;
    if (r && now < r->gate) return Turn{false, seconds_until(r->gate), held_by[i]};
  }
  // Tested before any gate is moved, so a refused login leaves the gates as they were.
  if (const Clock::duration wait = failures_.until_token(now); wait > Clock::duration::zero())
    return Turn{false, seconds_until(now + wait), Hold::kRate};
  // One check at a time: the next one waits as if this one fails.
  for (RunTable::Run* r : throttled)
    if (r) r->gate = now + delay_of(r->count + 1);
  return Turn{};
}

LoginGuard::Turn LoginGuard::unreadable(const std::string& address, Clock::time_point now) {
  const Turn turn = admit(address, "", now);
  // admit() has released the mutex by now; failed() takes it again.
  if (turn.granted) failed(address, "", now);
  return turn;
}

LoginGuard::Failure LoginGuard::failed(const std::string& address, const std::string& user,
                                       Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  known_.erase(known_key(address, user));
  RunTable::Run& a = runs_.count("address " + address, now);
  a.gate = now + delay_of(a.count);
  Failure f{a.count, 0, delay_of(a.count)};
  if (!user.empty()) {
    RunTable::Run& u = runs_.count("user " + user, now);
    u.gate = now + delay_of(u.count);
    f.for_user = u.count;
    f.delay = std::max(f.delay, delay_of(u.count));
  }
  // Charged once per failed login, though it may count in two runs.
  failures_.charge(now);
  return f;
}

void LoginGuard::succeeded(const std::string& address, const std::string& user,
                           Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The turn this check took was not needed: the next may come at once.
  for (RunTable::Run* r : {runs_.find("address " + address, now), runs_.find("user " + user, now)})
    if (r) r->gate = std::min(r->gate, now);
  const std::string key = known_key(address, user);
  // A pair already known is refreshed without evicting another; only a new one in a full map
  // pushes out the oldest success.
  if (known_.size() >= kMaxKnown && !known_.count(key)) {
    auto oldest = std::min_element(known_.begin(), known_.end(), [](const auto& a, const auto& b) {
      return a.second < b.second;
    });
    known_.erase(oldest);
  }
  known_[key] = now;
}

LoginGuard::Failure LoginGuard::unanswered(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Its own key: the others are "address ..." and "user ...".
  return Failure{runs_.count("unchecked", now).count, 0, std::chrono::milliseconds{0}};
}

}  // namespace cimxml
