// Opening and closing sessions with the simulated BMC.
//
// A session is a row of the BMC's session table; the caller's storage holds
// its number.  Every command checks that row, so a session closed (or
// forgotten by a re-seeded BMC) fails its commands.

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "cmd/command.h"
#include "sim/password.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

struct Login {
  int user_id = 0;
  int privilege = IPMI_PRIV_ADMIN;
};

// Checks a named (or anonymous) user's login; 0 or a completion code.
int check_user(Database &db, const std::string &name, const std::string &password, int channel,
               int requested, Login *login) {
  bmcsim::Statement s = db.query(
      "SELECT id, password_hash, enabled FROM users WHERE name = ? AND (name <> '' OR id = 1)",
      name);
  if (!s.step() || s.integer(2) == 0 || !bmcsim::password_matches(password, s.text(1)))
    return IPMI_CC_INVALID_DATA_FIELD;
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
  IPMISession opened{};
  auto body = [&](Database &db) {
    if (requested > IPMI_PRIV_OEM) return int{IPMI_CC_INVALID_DATA_FIELD};
    int channel = static_cast<int>(db.integer("SELECT ifnull(min(channel), 0) FROM lan_channels"));
    // Read no further than the 256-byte fields the callers keep them in.
    std::string name = user_name ? std::string(user_name, strnlen(user_name, 256)) : "";
    std::string secret = password ? std::string(password, strnlen(password, 256)) : "";
    Login login;
    if (requested != 0) login.privilege = requested;
    if (!name.empty() || !secret.empty())
      if (int cc = check_user(db, name, secret, channel, requested, &login)) return cc;
    db.run("INSERT INTO sessions(user_id, privilege, pid, opened) VALUES(?, ?, ?, ?)",
           login.user_id, login.privilege, static_cast<long long>(getpid()),
           static_cast<long long>(std::time(nullptr)));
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
