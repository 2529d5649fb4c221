// Every line the door logs, in one place.  Lines about what clients do or
// cause (refused connections and requests, failed, throttled and
// unchecked logins, requests past their deadline) all go under the one cap
// (see LogCap); the only line outside it is the cap's own count of the
// lines it held back.  Client texts (user names) are made printable; a
// password is never given here.
#ifndef CIMXML_SRC_DOOR_LOG_H
#define CIMXML_SRC_DOOR_LOG_H

#include <chrono>
#include <functional>
#include <string>

#include "log_cap.h"
#include "login_guard.h"

namespace cimxml {

class DoorLog {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit DoorLog(Sink sink) : sink_(std::move(sink)) {}

  // Connections.
  void displaced(const std::string& peer, unsigned limit);
  void address_full(const std::string& peer, const std::string& address, unsigned limit);
  void server_full(const std::string& peer, unsigned limit);
  void login_over_share(const std::string& user, const std::string& peer, unsigned share);
  void read_timeout(const std::string& peer, unsigned seconds);

  // Logins.
  void unreadable_credentials(const std::string& peer);
  void login_held(const std::string& user, const std::string& peer, LoginGuard::Hold by,
                  std::chrono::seconds retry_after);
  void login_refused(const std::string& user, const std::string& peer,
                     const LoginGuard::Failure& f);
  void login_unchecked(const std::string& user, const std::string& peer, int in_a_row);
  void login_past_deadline(const std::string& peer, unsigned deadline_seconds);

  // Requests.
  void request_refused(const std::string& peer, int status, const char* why);
  void policy_refused(const std::string& user, const std::string& peer, const std::string& refusal);
  void past_deadline(const std::string& method, const std::string& peer, unsigned deadline_seconds);

  // The count of lines held back, when one is due (every
  // LogCap::kSummaryEvery; always when `final`).
  void held_back(LogCap::Clock::time_point now, bool final = false);

 private:
  void client(const std::string& line);
  void write(const std::string& line);

  Sink sink_;
  LogCap cap_;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_DOOR_LOG_H
