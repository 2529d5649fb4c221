// Session activity and the idle time-out (see sessions.h).

#include "sim/sessions.h"

#include <ctime>
#include <string>

namespace bmcsim {
namespace {

// The SQL of "used recently enough", with the time now as ?1.
std::string live(const char *head) {
  return head +
         std::string(
             "used >= ?1 - ifnull((SELECT value FROM settings WHERE name = "
             "'session_timeout'), ") +
         std::to_string(kDefaultSessionTimeout) + ")";
}

long long now() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace

bool touch_session(Database &db, uint32_t id, uint32_t state_id) {
  static const std::string sql = live("SELECT used FROM sessions WHERE id = ?2 AND ") +
                                 " AND (SELECT value FROM settings WHERE name = 'state_id') = ?3";
  const long long t = now();
  long long used = 0;
  {
    Statement s = db.query(sql, t, id, state_id);
    if (!s.step()) return false;
    used = s.integer(0);
  }
  // Activity is kept to the second: most commands write nothing here.
  if (used != t) db.run("UPDATE sessions SET used = ? WHERE id = ?", t, id);
  return true;
}

void end_idle_sessions(Database &db) {
  static const std::string sql = live("DELETE FROM sessions WHERE NOT ");
  db.run(sql, now());
}

long long live_sessions(Database &db) {
  static const std::string sql = live("SELECT count(*) FROM sessions WHERE ");
  return db.integer(sql, now());
}

}  // namespace bmcsim
