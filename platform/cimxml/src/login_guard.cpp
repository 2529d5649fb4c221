// Basic credentials and the failed-login guard (see login_guard.h).

#include "login_guard.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "bmc/text.h"

namespace cimxml {

namespace {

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
  if (in.size() % 4 != 0 && end != in.size()) return std::nullopt;
  std::string out;
  out.reserve(end * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int d = base64_digit(static_cast<unsigned char>(in[i]));
    if (d < 0) return std::nullopt;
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
  if (colon != std::string::npos && colon > 0 && colon <= max_length &&
      decoded->size() - colon - 1 <= max_length && decoded->find('\0') == std::string::npos) {
    out.emplace();
    out->user = decoded->substr(0, colon);
    out->password = decoded->substr(colon + 1);
  }
  explicit_bzero(decoded->data(), decoded->size());
  return out;
}

LoginGuard::Failure LoginGuard::failed(const std::string& peer, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (peers_.size() >= kMaxPeers && !peers_.count(peer)) {
    // Forget the peers that have been quiet; if none has, the table starts
    // over rather than grow without bound.
    std::erase_if(peers_, [&](const auto& p) { return now - p.second.last > kForgetAfter; });
    if (peers_.size() >= kMaxPeers) peers_.clear();
  }
  const int n = count(peers_[peer], now);
  std::chrono::milliseconds delay{0};
  if (n > kFreeFailures) {
    const int doublings = std::min(n - kFreeFailures - 1, 16);
    delay = std::min(kMaxDelay, std::chrono::milliseconds(kFirstDelay.count() << doublings));
  }
  return Failure{n, delay, worth_logging(n)};
}

LoginGuard::Failure LoginGuard::unanswered(Clock::time_point now) {
  return counted(unanswered_, now);
}

LoginGuard::Failure LoginGuard::denied(Clock::time_point now) { return counted(denied_, now); }

LoginGuard::Failure LoginGuard::counted(Record& r, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int n = count(r, now);
  return Failure{n, std::chrono::milliseconds{0}, worth_logging(n)};
}

int LoginGuard::count(Record& r, Clock::time_point now) {
  if (r.failures > 0 && now - r.last > kForgetAfter) r.failures = 0;
  r.last = now;
  if (r.failures < INT_MAX) ++r.failures;
  return r.failures;
}

}  // namespace cimxml
