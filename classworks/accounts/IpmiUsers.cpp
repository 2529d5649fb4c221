// The BMC's users through the user hooks (see IpmiUsers.h).
//
// A hook counts as failed when it answers non-zero or its reply carries a
// completion code: a refused read leaves a zeroed reply that would look
// like a free slot.

#include "IpmiUsers.h"

#include <string.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ScopedAccess.h"
#include "bmc/clock.h"
#include "hookgate.h"

namespace accounts {
namespace {

// Reads the BMC's user table slot by slot through the IPMI hooks, keeping no copy between calls.
// Listing and lookup share the slot readers, and the listing in turn feeds the check that an
// administrator remains. A caller whose change could remove an administrator takes the lock, asks
// that check about the outcome, and holds the lock until the change is made.
constexpr uint8_t kChannelOfSession = 14;
constexpr uint8_t kPrivilegeLimit = 0x0F;  // of the channel-access byte

std::mutex g_administrator_changes;
constexpr uint8_t kEnabledBit = 0x40;  // byte 2 of Get User Access
constexpr const char *kAnonymous = "anonymous";

// The slot's name (empty for a free slot); nothing when it cannot be read.
std::optional<std::string> read_name(IPMISession *session, uint8_t id) {
  GetUserNameReq_T request{id};
  GetUserNameRes_T reply{};
  if (CIM_GetUser(session, &request, &reply, kHookTimeout) != 0 || reply.CompletionCode != 0)
    return std::nullopt;
  // A name that fills the whole field leaves no room for a terminator, so the field size bounds
  // the length.
  const char *bytes = reinterpret_cast<const char *>(reply.UserName);
  return std::string(bytes, ::strnlen(bytes, sizeof reply.UserName));
}

// The enable bit and channel-access byte of a user; false when unread.
bool read_access(IPMISession *session, IPMIUserEntry *entry) {
  GetUserAccessReq_T request{kChannelOfSession, entry->id};
  GetUserAccessRes_T reply{};
  if (CIM_GetUserAccess(session, &request, &reply, kHookTimeout) != 0 || reply.CompletionCode != 0)
    return false;
  entry->enabled = (reply.EnabledUserIDs & kEnabledBit) ? 1 : 0;
  entry->privilege = reply.ChannelAccess;
  return true;
}

// Reads entry->id, so the id must be set before this is called.
void set_name(IPMIUserEntry *entry, const std::string &name) {
  std::snprintf(entry->name, sizeof entry->name, "%s", entry->id == 1 ? kAnonymous : name.c_str());
}

// 1 found (entry filled), 0 no user has the name, -1 the table is unread.
int find_by_name(const char *text, IPMIUserEntry *entry) {
  cw::Session session;
  uint8_t max = 0;
  if (!session.open() || PH_Get_Max_Users_Count(session.get(), &max) != 0) return -1;
  // An int counter, because a uint8_t one could never pass a maximum of 255 and the loop would not
  // end.
  for (int id = 1; id <= max; ++id) {
    auto name = read_name(session.get(), static_cast<uint8_t>(id));
    if (!name) continue;
    if (*name == text || (name->empty() && std::strcmp(text, kAnonymous) == 0)) {
      std::snprintf(entry->name, sizeof entry->name, "%s", text);
      entry->id = static_cast<uint8_t>(id);
      // Marks the access as unread: a lookup by name fetches no privilege or enable bit.
      entry->privilege = 255;
      return 1;
    }
  }
  return 0;
}

bool administers(uint8_t id, const UserAccess &access) {
  // The channel-access byte carries flags above the limit: 0x14 & 0x0F gives 4, Administrator.
  const uint8_t level = access.privilege & kPrivilegeLimit;
  return id != 1 && access.enabled && (level == kPrivilegeAdministrator || level == kPrivilegeOem);
}

}  // namespace

std::optional<uint8_t> user_number(std::string_view text) {
  std::size_t dash = text.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(dash + 1);
  if (digits.empty()) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Tested after each digit, so a long number cannot overflow n: "User-640" stops at 64. Leading
    // zeros pass, and "User-03" gives 3.
    if (n > 63) return std::nullopt;
  }
  if (n < 1 || n > 63) return std::nullopt;
  return static_cast<uint8_t>(n);
}

bool valid_user_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxUserName || name == kAnonymous) return false;
  // Bytes above 127 are refused whether char is signed (they are negative) or unsigned (they
  // exceed '~').
  for (char c : name)
    if (c <= ' ' || c > '~' || c == '"' || c == '\'' || c == ':') return false;
  return true;
}

bool valid_password(const char *password) {
  if (!password) return false;
  std::size_t n = ::strnlen(password, kMaxPassword + 1);
  return n >= 1 && n <= kMaxPassword;
}

std::optional<bool> user_exists(const char *name) {
  // An empty name is answered before the lookup, where it would match the empty name of a free
  // slot.
  if (!name || !*name) return false;
  IPMIUserEntry entry{};
  int found = find_by_name(name, &entry);
  if (found < 0) return std::nullopt;
  return found == 1;
}

int change_user(IPMISession *session, const UserChange &c) {
  uint8_t id = c.id;
  if (c.password) {
    std::size_t n = ::strnlen(c.password, kMaxPassword + 1);
    // An 18-character password for user 3 sends id 0x83; one of 16 or fewer sends plain 3.
    if (n > 16 && n <= kMaxPassword) id |= kPassword20Form;
  }
  return CIM_ModUser(session, id, c.password ? 1 : 0, c.name ? c.name : "", c.password, c.privilege,
                     c.privilege, c.enable ? 1 : 0, c.set_name ? 1 : 0, c.new_user ? 1 : 0,
                     c.timeout);
}

void wipe(char *text) {
  // explicit_bzero is used because a plain memset just before a free may be optimized away. It
  // clears up to the terminator only.
  if (text) explicit_bzero(text, std::strlen(text));
}

// Compares the administrators before and after the change in one pass over the listed users. With
// users 2 and 3 as administrators, demoting 3 still leaves 2, so the answer is kKept; demoting 2
// next gives now true and later false, so kNoneLeft. A user that is not listed adds nothing, even
// when `after` would make it an administrator.
Administrators administrators_after(uint8_t id, std::optional<UserAccess> after) {
  int count = 0;
  IPMIUserEntry *users = nullptr;
  if (PH_Get_All_Users(PH_USERS_ACCESS, &count, &users) != 0) return Administrators::kUnread;
  std::unique_ptr<IPMIUserEntry, decltype(&std::free)> owned(users, &std::free);
  bool now = false, later = false;
  for (int i = 0; i < count; ++i) {
    const UserAccess access{users[i].enabled != 0, users[i].privilege};
    now = now || administers(users[i].id, access);
    if (users[i].id != id)
      later = later || administers(users[i].id, access);
    else if (after)
      later = later || administers(id, *after);
  }
  return now && !later ? Administrators::kNoneLeft : Administrators::kKept;
}

// The returned lock owns the mutex until it is destroyed, so the caller must keep it in a
// variable. The mutex is not recursive: a thread that holds the lock must not ask for it again.
std::unique_lock<std::mutex> lock_administrator_changes() {
  return std::unique_lock<std::mutex>(g_administrator_changes);
}

}  // namespace accounts

using namespace accounts;

int PH_Get_Max_Users_Count(IPMISession *session, uint8_t *count) {
  if (!count) return -1;
  return CIM_GetMaxNumUsers(session, count, kHookTimeout) == 0 ? 0 : -1;
}

int PH_Get_All_Users(int mode, int *count, IPMIUserEntry **users) {
  if (!count || !users) return -1;
  cw::Session session;
  uint8_t max = 0;
  if (!session.open() || PH_Get_Max_Users_Count(session.get(), &max) != 0) return -1;
  // Asks for at least one entry, since calloc of zero may return NULL and look like a failure.
  auto *list = static_cast<IPMIUserEntry *>(std::calloc(max ? max : 1, sizeof(IPMIUserEntry)));
  if (!list) return -1;
  int kept = 0;
  for (int id = 1; id <= max; ++id) {
    auto name = read_name(session.get(), static_cast<uint8_t>(id));
    if (!name || (name->empty() && id != 1)) continue;
    IPMIUserEntry &e = list[kept];
    // The entry may hold leftovers of a user whose access could not be read, because kept does not
    // advance for that user.
    e = IPMIUserEntry{};
    e.id = static_cast<uint8_t>(id);
    e.privilege = 255;
    set_name(&e, *name);
    if (mode == PH_USERS_ACCESS && !read_access(session.get(), &e)) continue;
    ++kept;
  }
  *count = kept;
  *users = list;
  return 0;
}

int PH_Get_User(int mode, const char *text, IPMIUserEntry *entry) {
  if (!text || !entry) return -1;
  // Found and not found both answer 0, so the caller must compare entry->name with the text, as
  // the identity class does.
  if (mode == PH_USER_BY_NAME) return find_by_name(text, entry) < 0 ? -1 : 0;
  if (mode != PH_USER_BY_NUMBER) return 0;
  // The number is range-checked before it is narrowed: "x-259" must not
  // address user 3.
  auto id = user_number(text);
  if (!id) return -1;
  cw::Session session;
  if (!session.open()) return -1;
  auto name = read_name(session.get(), *id);
  // Collected in a local first, so a failed read leaves the caller's entry untouched.
  IPMIUserEntry found{};
  found.id = *id;
  if (!name || !read_access(session.get(), &found)) return -1;
  set_name(&found, *name);
  *entry = found;
  return 0;
}

int64_t PH_GetPasswordExpiry(int32_t days) {
  time_t now = bmc_time();
  struct tm utc {};
  gmtime_r(&now, &utc);
  // At 100000 seconds (03:46:40 on the second day) the subtraction gives 86400, and days = 0 gives
  // 172800, the next midnight. Widening days before adding 1 keeps the largest int32_t from
  // overflowing.
  return static_cast<int64_t>(now) - utc.tm_hour * 3600 - utc.tm_min * 60 - utc.tm_sec +
         (static_cast<int64_t>(days) + 1) * 86400;
}
