// Seeding the BMC's users: every user id from 1 to the maximum gets a row
// (an empty name is a free slot) and an access row on every LAN channel.
// Passwords are stored only as hashes; the clear text read from the fixture
// is wiped once hashed.  The users' sessions end after session_timeout
// seconds without a command (default 60).

#include <string.h>

#include <map>
#include <set>
#include <vector>

#include "libbmccmd.h"
#include "sim/password.h"
#include "sim/seed.h"
#include "sim/sessions.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

constexpr int kMaxUserIds = 63;  // user ids are six bits wide

void seed_access(Database &db, const json &user, int id, const std::vector<int> &channels) {
  int privilege = named(user, "privilege", kPrivilegeNames, IPMI_PRIV_NO_ACCESS);
  std::map<int, int> per_channel;
  if (auto it = user.find("channel_privileges"); it != user.end())
    for (const auto &[channel, value] : it->items())
      per_channel[std::stoi(channel)] = named_of(value, kPrivilegeNames, "channel_privileges");
  for (int channel : channels) {
    auto it = per_channel.find(channel);
    db.run("INSERT INTO user_access(user_id, channel, privilege) VALUES(?, ?, ?)", id, channel,
           it == per_channel.end() ? privilege : it->second);
  }
}

}  // namespace

void seed_users(Database &db, const json &fixture) {
  const json &users = fixture.at("users");
  long long max_users = number(users, "max_users");
  if (max_users < 1 || max_users > kMaxUserIds) throw Error("fixture: users.max_users: not 1-63");
  put_setting(db, "max_users", max_users);
  long long timeout = number(users, "session_timeout", kDefaultSessionTimeout);
  if (timeout < 1 || timeout > 86400) throw Error("fixture: users.session_timeout: not 1-86400");
  put_setting(db, "session_timeout", timeout);

  std::vector<int> channels;
  for (Statement s = db.query("SELECT channel FROM lan_channels ORDER BY channel"); s.step();)
    channels.push_back(static_cast<int>(s.integer(0)));

  const json list = users.value("list", json::array());
  std::map<int, const json *> listed;
  for (const json &user : list) {
    long long id = number(user, "id");
    if (id < 1 || id > max_users) throw Error("fixture: users.list: id outside 1-max_users");
    if (!listed.emplace(static_cast<int>(id), &user).second)
      throw Error("fixture: users.list: id " + std::to_string(id) + " twice");
  }

  std::set<std::string> names;
  for (int id = 1; id <= max_users; ++id) {
    auto it = listed.find(id);
    if (it == listed.end()) {
      db.run("INSERT INTO users(id) VALUES(?)", id);
      seed_access(db, json::object(), id, channels);
      continue;
    }
    const json &user = *it->second;
    // A login name is never cut: one the BMC cannot hold refuses the fixture.
    std::string name = text(user, "name");
    if (id == 1 && !name.empty()) throw Error("fixture: users.list: user 1 has no name");
    if (name.size() > LIBIPMI_MAX_USER_NAME_LEN)
      throw Error("fixture: users.list: name of user " + std::to_string(id) + " too long");
    if (!name.empty() && !names.insert(name).second)
      throw Error("fixture: users.list: name " + name + " twice");
    std::string password = text(user, "password");
    if (password.size() > LIBIPMI_MAX_PASSWORD20_LEN)
      throw Error("fixture: users.list: password of user " + std::to_string(id) + " too long");
    std::string hash = password.empty() ? std::string() : hash_password(password);
    explicit_bzero(password.data(), password.size());
    db.run("INSERT INTO users(id, name, password_hash, enabled, email) VALUES(?, ?, ?, ?, ?)", id,
           name, hash, flag(user, "enabled", false) ? 1 : 0, text(user, "email"));
    seed_access(db, user, id, channels);
  }
}

}  // namespace bmcsim
