// The BMC's users: names, passwords, enable state and privilege limits per
// LAN channel, and their e-mail addresses.

#include <cstring>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "sim/password.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// Answers the user commands from the `users` and `user_access` tables. Each exported function
// hands run() a lambda that returns 0, LIBIPMI_E_FAILED for a missing pointer, or an IPMI
// completion code. Ids passed in by callers are masked to six bits and range-checked before they
// select a row. A deleted user is an emptied row, not a missing one, and adding a user fills the
// lowest nameless row from id 2 up. Passwords are stored as hashes, made before run() is entered.
constexpr uint8_t kUserIdMask = 0x3F;
// Shares a byte with the user id in LIBIPMI_HL_ModUser: 0x85 means user 5 with a password of the
// longer form.
constexpr uint8_t kPassword20Form = 0x80;
constexpr uint8_t kEnabledStatus = 0x40;   // 01b in bits 7..6
constexpr uint8_t kDisabledStatus = 0x80;  // 10b

int max_users(Database &db) { return static_cast<int>(bmcsim::setting(db, "max_users")); }

// Ids start at 1, so a masked id of 0 is refused here.
bool valid_id(Database &db, int id) { return id >= 1 && id <= max_users(db); }

// The no-access value is tested on its own, apart from the callback-to-OEM range.
bool valid_privilege(int p) {
  return (p >= IPMI_PRIV_CALLBACK && p <= IPMI_PRIV_OEM) || p == IPMI_PRIV_NO_ACCESS;
}

std::string user_name(Database &db, int id) {
  return db.text("SELECT name FROM users WHERE id = ?", id);
}

// The first LAN channel gets `first`, every other one `others`.
void set_privileges(Database &db, int id, int first, int others) {
  db.run(
      "UPDATE user_access SET privilege = CASE WHEN channel = "
      "(SELECT min(channel) FROM lan_channels) THEN ? ELSE ? END WHERE user_id = ?",
      first, others, id);
}

// 0, or the completion code that refuses the password in its form.
int check_password(const char *password, bool form20) {
  if (!password) return IPMI_CC_INVALID_DATA_FIELD;
  size_t room = form20 ? LIBIPMI_MAX_PASSWORD20_LEN : LIBIPMI_MAX_PASSWORD_LEN;
  // Looking one byte past the limit is enough to tell a password that just fits from one too long,
  // without reading further into the caller's buffer.
  return strnlen(password, room + 1) > room ? IPMI_CC_REQUEST_DATA_LENGTH : 0;
}

// The hash of a password the command will store, made before the command
// takes the BMC's lock (hashing takes milliseconds); "" for one that
// check_password refuses.
std::string hash_before_lock(const char *password, bool form20) {
  return check_password(password, form20) == 0 ? bmcsim::hash_password(password) : "";
}

// A name no other user has; names are cut to the 16 characters the BMC keeps.
int check_name(Database &db, int id, const char *name, std::string *kept) {
  // User 1 is the anonymous user, whose name is fixed.
  if (!name || id == 1) return IPMI_CC_INVALID_DATA_FIELD;
  *kept = std::string(name, strnlen(name, LIBIPMI_MAX_USER_NAME_LEN));
  // Empty names are exempt from the uniqueness test because every free slot has one. The test uses
  // the cut name, so two long names that differ only after the cut count as duplicates.
  if (!kept->empty() &&
      db.integer("SELECT count(*) FROM users WHERE name = ? AND id <> ?", *kept, id) != 0)
    return IPMI_CC_INVALID_DATA_FIELD;
  return 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_GetMaxNumUsers(IPMISession *session, uint8_t *max, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(max)) return LIBIPMI_E_FAILED;
    *max = static_cast<uint8_t>(max_users(db));
    return 0;
  });
}

int IPMICMD_GetUser(IPMISession *session, GetUserNameReq_T *request, GetUserNameRes_T *response,
                    int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(request, response)) return LIBIPMI_E_FAILED;
               int id = request->UserID & kUserIdMask;
               // The lambda's return type is deduced, so all its returns must have one type; int{}
               // makes the completion code match the others.
               if (!valid_id(db, id)) return int{IPMI_CC_PARAM_OUT_OF_RANGE};
               *response = GetUserNameRes_T{};
               std::string name = user_name(db, id);
               // The response was zeroed just above, so a shorter name is padded with zeros. A
               // name that fills the field has no terminating zero.
               std::memcpy(response->UserName, name.data(),
                           name.size() < sizeof response->UserName ? name.size()
                                                                   : sizeof response->UserName);
               return 0;
             });
}

int IPMICMD_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                          GetUserAccessRes_T *response, int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(request, response)) return LIBIPMI_E_FAILED;
               int id = request->UserID & kUserIdMask;
               int channel = request->ChannelNum & 0x0F;
               // The "present channel" number stands for the channel the session runs on;
               // `user_access` is looked up by the real number.
               if (channel == IPMI_CHANNEL_PRESENT) channel = session->Channel;
               if (!valid_id(db, id)) return int{IPMI_CC_PARAM_OUT_OF_RANGE};
               bmcsim::Statement a = db.query(
                   "SELECT privilege, callin, link_auth, ipmi_messaging FROM user_access "
                   "WHERE user_id = ? AND channel = ?",
                   id, channel);
               // A valid user without an access row for this channel ends here, before the
               // response is touched.
               if (!a.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
               bool enabled = db.integer("SELECT enabled FROM users WHERE id = ?", id) != 0;
               long long count = db.integer("SELECT count(*) FROM users WHERE enabled <> 0");
               *response = GetUserAccessRes_T{};
               response->MaxNumUserIDs = static_cast<uint8_t>(max_users(db) & 0x3F);
               // The top two bits describe the requested user, the low six count all enabled
               // users: with three enabled, an enabled user gives 0x43 and a disabled one 0x83.
               response->EnabledUserIDs = static_cast<uint8_t>(
                   (enabled ? kEnabledStatus : kDisabledStatus) | (count & 0x3F));
               response->FixedNameUserIDs = 1;  // the anonymous user
               // Packs the flags above the privilege limit: no callin, link_auth and
               // ipmi_messaging set, and privilege 4 give 0x20 | 0x10 | 0x04 = 0x34.
               response->ChannelAccess =
                   static_cast<uint8_t>((a.integer(1) ? 0x40 : 0) | (a.integer(2) ? 0x20 : 0) |
                                        (a.integer(3) ? 0x10 : 0) | (a.integer(0) & 0x0F));
               return 0;
             });
}

int LIBIPMI_HL_AddUser(IPMISession *session, const char *name, const char *password,
                       uint8_t *user_id, uint8_t privilege, uint8_t enable, int timeout) {
  std::string hash;
  try {
    // Runs outside run(), so an exception from hashing has to be caught here to keep it from
    // leaving a C function.
    hash = hash_before_lock(password, true);
  } catch (...) {
    return LIBIPMI_E_FAILED;
  }
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(name, password, user_id)) return LIBIPMI_E_FAILED;
    if (!valid_privilege(privilege)) return int{IPMI_CC_INVALID_DATA_FIELD};
    // min() over no rows still yields one row, holding NULL, so a full table shows up through
    // is_null and not through step().
    bmcsim::Statement free_slot = db.query("SELECT min(id) FROM users WHERE id >= 2 AND name = ''");
    if (!free_slot.step() || free_slot.is_null(0)) return int{IPMI_CC_OUT_OF_SPACE};
    int id = static_cast<int>(free_slot.integer(0));
    std::string kept;
    if (int cc = check_name(db, id, name, &kept)) return cc;
    // A row with an empty name would still count as free, and the next call would overwrite this
    // user.
    if (kept.empty()) return int{IPMI_CC_INVALID_DATA_FIELD};
    // The password was already tested for hashing, but its refusal is reported only here, before
    // the UPDATE could store the hash of a refused one.
    if (int cc = check_password(password, true)) return cc;
    db.run("UPDATE users SET name = ?, password_hash = ?, enabled = ? WHERE id = ?", kept, hash,
           enable ? 1 : 0, id);
    // A new user gets the same limit on every LAN channel.
    set_privileges(db, id, privilege, privilege);
    *user_id = static_cast<uint8_t>(id);
    return 0;
  });
}

int LIBIPMI_HL_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password,
                       const char *name, const char *password, uint8_t privilege,
                       uint8_t privilege2, uint8_t enable, uint8_t set_name, uint8_t new_user,
                       int timeout) {
  std::string hash;
  try {
    // Bit 7 of user_id picks the length limit, and the check under the lock must use the same bit,
    // or it could accept a password that was never hashed.
    if (set_password) hash = hash_before_lock(password, user_id & kPassword20Form);
  } catch (...) {
    return LIBIPMI_E_FAILED;
  }
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // Everything is checked before anything is changed.
    int id = user_id & kUserIdMask;
    if (!valid_id(db, id)) return int{IPMI_CC_INVALID_DATA_FIELD};
    if (!valid_privilege(privilege) || !valid_privilege(privilege2))
      return int{IPMI_CC_INVALID_DATA_FIELD};
    // new_user asks for an unused slot, so one that already has a name is refused.
    if (new_user && !user_name(db, id).empty()) return int{IPMI_CC_INVALID_DATA_FIELD};
    std::string kept;
    if (set_name)
      if (int cc = check_name(db, id, name, &kept)) return cc;
    if (set_password)
      if (int cc = check_password(password, user_id & kPassword20Form)) return cc;

    if (set_name) db.run("UPDATE users SET name = ? WHERE id = ?", kept, id);
    if (set_password) db.run("UPDATE users SET password_hash = ? WHERE id = ?", hash, id);
    // No flag guards the enable state or the privileges: they are written on every call, so a
    // caller changing only a name must pass the current values too.
    db.run("UPDATE users SET enabled = ? WHERE id = ?", enable ? 1 : 0, id);
    set_privileges(db, id, privilege, privilege2);
    return 0;
  });
}

int LIBIPMI_HL_DelUser(IPMISession *session, uint8_t user_id, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    int id = user_id & kUserIdMask;
    if (!valid_id(db, id)) return int{IPMI_CC_INVALID_DATA_FIELD};
    // The row stays so that its id can be given out again; the empty name is what marks it free
    // for LIBIPMI_HL_AddUser.
    db.run("UPDATE users SET name = '', password_hash = '', enabled = 0, email = '' WHERE id = ?",
           id);
    // Takes away access on every channel, so the slot keeps no limit of the former user.
    set_privileges(db, id, IPMI_PRIV_NO_ACCESS, IPMI_PRIV_NO_ACCESS);
    return 0;
  });
}

int IPMICMD_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(email)) return LIBIPMI_E_FAILED;
    int id = user_id & kUserIdMask;
    if (!valid_id(db, id)) return int{IPMI_CC_PARAM_OUT_OF_RANGE};
    // The caller's buffer must hold LIBIPMI_USER_EMAIL_SIZE bytes, since no size is passed in.
    bmcsim::copy_text(email, LIBIPMI_USER_EMAIL_SIZE,
                      db.text("SELECT email FROM users WHERE id = ?", id));
    return 0;
  });
}
