/*
 * The BMC's users: the slots 1..N of its IPMI user table, read afresh on
 * every request through the user hooks and changed through them at once.
 * The account, identity and role-based authorization classes all meet the
 * users here.
 *
 * - User 1 is the anonymous user: whatever its slot holds it is shown as
 *   "anonymous", and it is listed even without a name.
 * - A slot 2..N with an empty name is free and not listed.
 * - Passwords only travel from a client's request to the user-modify hook;
 *   every copy the providers make is wiped before it is freed.
 *
 * Who may change the users is decided before the classes are asked, by the
 * object manager's authorization policy from the login's IPMI privilege:
 * creating, renaming, deleting and re-roling users are the Administrator's,
 * and every user may set its own password; the account and role classes do
 * not look at the request's principal.  Whoever asks, no change takes away
 * the last enabled user with the Administrator privilege (see
 * administrators_after), so that a CIM login can always administer.
 */
#ifndef ACCOUNTS_IPMIUSERS_H
#define ACCOUNTS_IPMIUSERS_H

#include <stdint.h>

#include "IpmiSession.h"
#include "bmc/export.h"

BMC_BEGIN_C

/* One user as the user routines hand it out. */
typedef struct IPMIUserEntry {
  char name[256];    /* the user's name; "anonymous" for user 1 */
  uint8_t id;        /* 1..N */
  uint8_t enabled;   /* 1 enabled, 0 not; only the reads of user access set it */
  uint8_t privilege; /* channel-access byte on the session's channel (privilege limit
                        in bits 3..0, IPMI messaging in bit 4); 255 when not read */
} IPMIUserEntry;

/* Modes of PH_Get_All_Users: names only, or names and access (a user whose
   access cannot be read is left out). */
#define PH_USERS_NAMES 1
#define PH_USERS_ACCESS 2
/* Modes of PH_Get_User: by name, or by the number after the last '-' of a
   text such as "IPMI User-3". */
#define PH_USER_BY_NAME 1
#define PH_USER_BY_NUMBER 2

/* N, the number of user ids; 0 or -1. */
BMC_EXPORT int PH_Get_Max_Users_Count(IPMISession *session, uint8_t *count);

/* The listed users in id order, in a calloc'ed array the caller frees with
   free(); 0 or -1. */
BMC_EXPORT int PH_Get_All_Users(int mode, int *count, IPMIUserEntry **users);

/* One user.  By name: 0 whether or not a user has the name (the entry keeps
   what the caller put there when none has), -1 when the table cannot be
   read.  By number: 0 with the slot's name (empty for a free slot), enable
   bit and channel-access byte; -1 for a text without a user number 1..63
   after its last '-', or a slot that cannot be read.  Any other mode: 0. */
BMC_EXPORT int PH_Get_User(int mode, const char *text, IPMIUserEntry *entry);

/* Midnight UTC at the start of today (provider clock) plus days + 1 days,
   in seconds since the epoch. */
BMC_EXPORT int64_t PH_GetPasswordExpiry(int32_t days);

BMC_END_C

#ifdef __cplusplus

#include <mutex>
#include <optional>
#include <string_view>

namespace accounts {

// IPMI privilege limits and the user-id bit that selects the 20-byte
// password form of Set User Password.
constexpr uint8_t kPrivilegeUser = 2;
constexpr uint8_t kPrivilegeOperator = 3;
constexpr uint8_t kPrivilegeAdministrator = 4;
constexpr uint8_t kPrivilegeOem = 5;
constexpr uint8_t kPrivilegeNoAccess = 15;
constexpr uint8_t kPassword20Form = 0x80;
constexpr int kHookTimeout = 30;

// The longest name the IPMI user name field holds, and the longest
// password (the 20-byte form).
constexpr std::size_t kMaxUserName = 16;
constexpr std::size_t kMaxPassword = 20;

// The user number after the last '-' of text: decimal digits only, 1..63
// (user ids are six bits wide); nothing otherwise.
std::optional<uint8_t> user_number(std::string_view text);

// A name a new or renamed user may take: 1 to 16 printable ASCII
// characters, no blank, no quote or apostrophe (an object path key could
// not name it), no ':' (an HTTP Basic login could not carry it), and not
// "anonymous" (the name user 1 is shown under).
bool valid_user_name(std::string_view name);

// A password the BMC can keep: 1 to 20 characters.
bool valid_password(const char *password);

// Whether a user with that name exists: the name of a listed user
// ("anonymous" is user 1).  Nothing when the table cannot be read.
std::optional<bool> user_exists(const char *name);

// One change of a user through the user-modify hook, with its arguments
// filled by the convention every caller follows: the 20-byte password form
// (bit 7 of the id) exactly for a 17- to 20-character password, the same
// privilege for the first and the other channels.
struct UserChange {
  uint8_t id = 0;
  const char *name = "";           // written when set_name
  const char *password = nullptr;  // written when non-null
  bool set_name = false;
  uint8_t privilege = kPrivilegeNoAccess;
  bool enable = false;
  bool new_user = false;
  int timeout = kHookTimeout;
};
// The hook's answer: 0 when the BMC took the change.
int change_user(IPMISession *session, const UserChange &change);

// Overwrites a password text before its memory is given back.
void wipe(char *text);

// A user as a change leaves it.
struct UserAccess {
  bool enabled = false;
  uint8_t privilege = kPrivilegeNoAccess;  // the privilege limit
};

// Whether the BMC keeps an administrator, a user who can administer it
// through a CIM login: a named user (the anonymous user 1 has no such
// login), enabled, whose privilege limit is Administrator or OEM
// Proprietary (which the authorization policy ranks above it).
enum class Administrators { kKept, kNoneLeft, kUnread };

// What a change of user `id` to `after` (nothing: the user is deleted)
// leaves of the administrators.  kNoneLeft only when it takes away the
// last one: a BMC that has none already is not kept from other changes.
// kUnread when the users cannot be read.
Administrators administrators_after(uint8_t id, std::optional<UserAccess> after);

// Held from that check to the end of the change it allows, so that two
// changes made at once cannot each take away one of the last two
// administrators.
std::unique_lock<std::mutex> lock_administrator_changes();

// The refusal of a change that would leave no administrator.
constexpr const char *kLastAdministratorRefused =
    "Refused: the change would leave no enabled user with the Administrator privilege";

}  // namespace accounts

#endif  // __cplusplus

#endif /* ACCOUNTS_IPMIUSERS_H */
