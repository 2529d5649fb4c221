// The door's log lines (see door_log.h).

#include "door_log.h"

#include "http_headers.h"

namespace cimxml {

namespace {

// Words one log line for each kind of event and hands it to the sink. The event methods go through
// client, which asks the cap for room first, while held_back goes straight to write so that the
// count of suppressed lines is not itself suppressed. That count comes out only when held_back is
// called. User names are made printable in user_at, and an exception from the sink ends in write.
std::string user_at(const std::string& user, const std::string& peer) {
  return "user \"" + printable(user) + "\" from " + peer;
}

// The result is placed straight after "too many failed logins " in login_held, so it has to read
// on from there. kNone yields an empty string.
const char* hold_text(LoginGuard::Hold by) {
  switch (by) {
    case LoginGuard::Hold::kAddress:
      return "for that address";
    case LoginGuard::Hold::kUserName:
      return "for that user name";
    case LoginGuard::Hold::kRate:
      return "from everywhere";
    case LoginGuard::Hold::kNone:
      break;
  }
  return "";
}

}  // namespace

void DoorLog::displaced(const std::string& peer, unsigned limit) {
  client("connection from " + peer + " closed: " + std::to_string(limit) +
         " connections that have not logged in wait for their request; it waited longest");
}

void DoorLog::address_full(const std::string& peer, const std::string& address, unsigned limit) {
  client("connection from " + peer + " refused: " + address + " holds its limit of " +
         std::to_string(limit) + " connections");
}

void DoorLog::server_full(const std::string& peer, unsigned limit) {
  client("connection from " + peer + " refused: the server holds its limit of " +
         std::to_string(limit) + " connections; answered 503");
}

void DoorLog::login_over_share(const std::string& user, const std::string& peer, unsigned share) {
  client("connection of " + user_at(user, peer) + " closed: that user holds its limit of " +
         std::to_string(share) + " connections that owe a request; answered 503");
}

void DoorLog::read_timeout(const std::string& peer, unsigned seconds) {
  client("connection from " + peer + " closed: no whole request within " + std::to_string(seconds) +
         " s");
}

void DoorLog::unreadable_credentials(const std::string& peer) {
  client("unreadable credentials from " + peer);
}

void DoorLog::login_held(const std::string& user, const std::string& peer, LoginGuard::Hold by,
                         std::chrono::seconds retry_after) {
  // A hold by kAddress with 30 seconds left ends in "too many failed logins for that address;
  // answered 503, retry after 30 s".
  client("login of " + user_at(user, peer) + " not checked: too many failed logins " +
         hold_text(by) + "; answered 503, retry after " + std::to_string(retry_after.count()) +
         " s");
}

void DoorLog::login_refused(const std::string& user, const std::string& peer,
                            const LoginGuard::Failure& f) {
  // The last part also closes the bracket, so both cases must end in ")". A delay of 400 adds ";
  // answered after 400 ms)", and a delay of zero adds only the bracket. The count is printed as it
  // stands, so it has to be in milliseconds.
  client("login refused for " + user_at(user, peer) + " (" + std::to_string(f.in_a_row) +
         " in a row from that address, " + std::to_string(f.for_user) + " for that user name" +
         (f.delay.count() ? "; answered after " + std::to_string(f.delay.count()) + " ms)" : ")"));
}

void DoorLog::login_unchecked(const std::string& user, const std::string& peer, int in_a_row) {
  client("login of " + user_at(user, peer) + " not checked: the BMC did not answer (" +
         std::to_string(in_a_row) + " in a row)");
}

void DoorLog::login_past_deadline(const std::string& peer, unsigned deadline_seconds) {
  client("login from " + peer + " not checked within the deadline of " +
         std::to_string(deadline_seconds) + " s");
}

void DoorLog::request_refused(const std::string& peer, int status, const char* why) {
  client("request from " + peer + " refused: " + std::to_string(status) + ", " + why);
}

void DoorLog::policy_refused(const std::string& user, const std::string& peer,
                             const std::string& refusal) {
  client("request of " + user_at(user, peer) + " refused: " + refusal);
}

void DoorLog::past_deadline(const std::string& method, const std::string& peer,
                            unsigned deadline_seconds) {
  client(method + " from " + peer + " passed its deadline of " + std::to_string(deadline_seconds) +
         " s");
}

void DoorLog::held_back(LogCap::Clock::time_point now, bool final) {
  // An empty summary means that no count is due, and nothing is written.
  if (std::string line = cap_.summary(now, final); !line.empty()) write(line);
}

void DoorLog::client(const std::string& line) {
  // The sink is tested first, so without one the cap is not asked and uses up no room on lines
  // that go nowhere.
  if (sink_ && cap_.take()) write(line);
}

void DoorLog::write(const std::string& line) {
  // Needed besides the test in client, because held_back comes here directly and calling an empty
  // std::function throws.
  if (!sink_) return;
  try {
    sink_(line);
  } catch (...) {
  }
}

}  // namespace cimxml
