// Opening and closing sessions with the simulated BMC.
//
// A session is a row of the BMC's session table; the caller's storage holds
// its number.  Every command checks that row, so a session closed, timed
// out (see sim/sessions.h) or forgotten by a re-seeded BMC fails its
// commands.
//
// A user's password is checked before the command takes the BMC's write
// lock, so the hash (milliseconds, by design) never holds up the commands
// of other sessions; inside the lock the user's row is read again, and the
// answer stands only if the user is still enabled with the same password.

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "cmd/command.h"
#include "sim/password.h"
#include "sim/sessions.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// A named user, or the anonymous user (id 1) for an empty name.
constexpr const char *kUserRow =
    "SELECT id, password_hash, enabled FROM users WHERE name = ? AND (name <> '' OR id = 1)";

struct Credentials {
  std::string name, secret;
  bool checked = false;      // the check before the lock ran
  std::string checked_hash;  // the stored hash it checked against
  bool matched = false;
};

struct Login {
  int user_id = 0;
  int privilege = IPMI_PRIV_ADMIN;
};

// The password check, before the lock.  An unknown or disabled user costs
// what a wrong password costs.  Any failure leaves the check to the
// command itself.
void check_before_lock(Credentials &c) noexcept {
  try {
    auto db = Database::open_state();
    bmcsim::Statement s = db->query(kUserRow, c.name);
    if (s.step() && s.integer(2) != 0) {
      c.checked_hash = s.text(1);
      c.matched = bmcsim::password_matches(c.secret, c.checked_hash);
    } else {
      bmcsim::spend_password_check(c.secret);
    }
    c.checked = true;
  } catch (...) {
    c.checked = false;
  }
}

// Checks a named (or anonymous) user's login inside the command; 0 or a
// completion code.
int check_user(Database &db, const Credentials &c, int channel, int requested, Login *login) {
  bmcsim::Statement s = db.query(kUserRow, c.name);
  if (!s.step() || s.integer(2) == 0) return IPMI_CC_INVALID_DATA_FIELD;
  const std::string hash = s.text(1);
  const bool matched =
      c.checked && hash == c.checked_hash ? c.matched : bmcsim::password_matches(c.secret, hash);
  if (!matched) return IPMI_CC_INVALID_DATA_FIELD;
  login->user_id = static_cast<int>(s.integer(0));
  bmcsim::Statement a =
      db.query("SELECT privilege FROM user_access WHERE user_id = ? AND channel = ?",
               login->user_id, channel);
  int limit = a.step() ? static_cast<int>(a.integer(0)) : IPMI_PRIV_NO_ACCESS;
  if (limit == IPMI_PRIV_NO_ACCESS) return IPMI_CC_INSUFFICIENT_PRIVILEGE;
  login->privilege = requested == 0 ? limit : requested;
  return login->privilege > limit ? IPMI_CC_INSUFFICIENT_PRIVILEGE : 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_Create_IPMI_Local_Session(IPMISession *session, const char *user_name,
                                      const char *password, uint8_t *privilege, uint32_t reserved,
                                      uint8_t auth_type, int timeout) {
  (void)reserved;
  if (!present(session, privilege)) return LIBIPMI_E_FAILED;
  const uint8_t requested = *privilege;
  Credentials credentials;
  // Read no further than the 256-byte fields the callers keep them in.
  if (user_name) credentials.name.assign(user_name, strnlen(user_name, 256));
  if (password) credentials.secret.assign(password, strnlen(password, 256));
  const bool user_login = !credentials.name.empty() || !credentials.secret.empty();
  if (user_login && requested <= IPMI_PRIV_OEM) check_before_lock(credentials);
  IPMISession opened{};
  auto body = [&](Database &db) {
    if (requested > IPMI_PRIV_OEM) return int{IPMI_CC_INVALID_DATA_FIELD};
    int channel = static_cast<int>(db.integer("SELECT ifnull(min(channel), 0) FROM lan_channels"));
    Login login;
    if (requested != 0) login.privilege = requested;
    if (user_login)
      if (int cc = check_user(db, credentials, channel, requested, &login)) return cc;
    bmcsim::end_idle_sessions(db);
    const auto now = static_cast<long long>(std::time(nullptr));
    db.run("INSERT INTO sessions(user_id, privilege, pid, opened, used) VALUES(?, ?, ?, ?, ?)",
           login.user_id, login.privilege, static_cast<long long>(getpid()), now, now);
    opened.Magic = LIBIPMI_SESSION_MAGIC;
    opened.SessionID = static_cast<uint32_t>(sqlite3_last_insert_rowid(db.handle()));
    opened.Privilege = static_cast<uint8_t>(login.privilege);
    opened.UserID = static_cast<uint8_t>(login.user_id);
    opened.Channel = static_cast<uint8_t>(channel);
    opened.AuthType = auth_type;
    opened.SensorCount = -1;
    opened.StateID = static_cast<uint32_t>(bmcsim::setting(db, "state_id"));
    return 0;
  };
  int result = execute(Call{__func__, session, timeout, nullptr, true}, BodyRef(body));
  explicit_bzero(credentials.secret.data(), credentials.secret.size());
  *session = result == LIBIPMI_E_SUCCESS ? opened : IPMISession{};
  return result;
}

int LIBIPMI_CloseSession(IPMISession *session) {
  auto body = [&](Database &db) {
    db.run("DELETE FROM sessions WHERE id = ?", session->SessionID);
    return 0;
  };
  int result = run(__func__, session, 0, nullptr, body);
  if (session) session->Magic = 0;
  return result;
}
