// CIM_Account: one account per listed user of the BMC's IPMI user table,
// scoped to the BMC and named "IPMI User-<id>"; UserID and ElementName are
// the user's name.  Nothing is kept: every request reads the table afresh,
// every change goes to the BMC at once.
//
// Departures from the family: the records own texts (the organisation and,
// from a client's input only, passwords), so PH_Fill_Account has its own
// signature and PH_Clean_Account takes the record count; a get looks the user up by
// the number in the Name and then compares every key.  UserID and
// ElementName are published even when empty, UserPassword always without
// a value, PasswordExpiration without a value when the password never
// expires.  DeleteInstance empties the user's slot (users 1 and 2, and the
// last enabled user with the Administrator privilege, stay),
// ModifyInstance renames the user or sets its password, and the method
// RequestStateChange is accepted and changes nothing (ReturnValue 1, and
// the result is left open).
//
// A modify or delete addresses a listed user only: a free slot has no
// account to change, and a modify that would fill it would make a user
// outside CreateAccount.  A modify keeps the user's enable state and
// privilege, and refuses the whole change when it also names a property
// that cannot be changed.

#include <cstdio>
#include <cstring>
#include <memory>

#include "AccountRecord.h"
#include "AccountsCommon.h"
#include "ScopedAccess.h"
#include "bmc/account_name.h"
#include "hookgate.h"

namespace {

using R = AccountRecord;
using accounts::UserChange;

// PH_Fill_Account gives this value to the records it fills, and publish_expiration answers it with
// a null date instead of calculating one.
constexpr int kNeverExpires = 99999;

// Enumeration and get both build the keys here, so a name handed out by one is matched by the
// other; id 3 becomes "IPMI User-3".
void set_keys(R &r, const std::string &system_name, int id) {
  cw::copy_text(r.SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r.SystemName, system_name.c_str());
  cw::copy_text(r.CreationClassName, "CIM_Account");
  cw::copy_text(r.Name, bmc::ipmi_account_name(id).c_str());
}

// A record owns texts in two ways: the organisation entries sit in an array inside the record,
// while the password list is a block of its own that ends in a null pointer. Both have to go
// before the array of records itself. The caller's pointer is cleared, so a second call does
// nothing.
void release(R **records, int count) {
  if (!records || !*records) return;
  for (int i = 0; i < count; ++i) {
    R &r = (*records)[i];
    accounts::free_texts(r.OrganizationName, ACCOUNT_TEXTS);
    if (r.UserPassword) {
      // The texts are overwritten before they are freed, so no password stays behind in released
      // memory.
      for (char **p = r.UserPassword; *p; ++p) accounts::wipe(*p);
      // The password list carries no length; the null entry that take_passwords leaves at its end
      // is what bounds it.
      accounts::free_texts(r.UserPassword, SIZE_MAX);
      std::free(r.UserPassword);
      r.UserPassword = nullptr;
    }
  }
  std::free(*records);
  *records = nullptr;
}

int enumerate_all(R **array, int *count, int keys_only) {
  std::string system_name = accounts::bmc_system_name();
  IPMIUserEntry *users = nullptr;
  int n = 0;
  if (system_name.empty() || PH_Get_All_Users(PH_USERS_ACCESS, &n, &users) != 0) return -1;
  // The table is owned from here on and freed on each return below, including the one for an empty
  // table, which is a success.
  std::unique_ptr<IPMIUserEntry, decltype(&std::free)> owned(users, &std::free);
  if (n == 0) return 0;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  for (int i = 0; i < n; ++i) {
    set_keys(first[i], system_name, users[i].id);
    // A request for names needs the keys alone, so the rest of the record stays unfilled then.
    if (!keys_only && PH_Fill_Account(&first[i], &users[i]) != 0) return -1;
  }
  return 0;
}

// Looks the user up by the number in the Name, then compares every key.
int get(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  // The order is Name, SystemCreationClassName, CreationClassName, SystemName; built below has to
  // keep the same order, since the two are compared by index.
  const char *given[4];
  for (int i = 0; i < 4; ++i) {
    given[i] = keys[i] ? keys[i]->ft->getCharPtr(keys[i], nullptr) : nullptr;
    if (!given[i]) return -1;
  }
  std::string system_name = accounts::bmc_system_name();
  IPMIUserEntry entry{};
  if (system_name.empty() || PH_Get_User(PH_USER_BY_NUMBER, given[0], &entry) != 0) return -1;
  // The zeroed record has null text pointers, so release can take it back even when filling
  // stopped half way.
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  set_keys(*r, system_name, entry.id);
  const char *built[4] = {r->Name, r->SystemCreationClassName, r->CreationClassName, r->SystemName};
  bool same = PH_Fill_Account(r, &entry) == 0;
  // The comparison is exact. A name that leads to the right number but is spelled differently, in
  // letter case for example, finds no account.
  for (int i = 0; same && i < 4; ++i) same = std::strcmp(built[i], given[i]) == 0;
  if (!same) {
    release(&r, 1);
    return -1;
  }
  *out = r;
  return 0;
}

// Owns one record from PH_Get_Account.
struct Found {
  // Null until a lookup fills it. Pointers taken from the record, such as the name and password in
  // a UserChange, are good only while this object lives.
  R *record = nullptr;
  ~Found() { PH_Clean_Account(&record, 1); }
  // Whether the record is a user the accounts list: user 1, or a slot
  // with a name.
  bool is_listed_user() const {
    return record && (record->user_id == 1 || record->UserID[0] != '\0');
  }
};

// Finds the account of a path whose four keys check out.
bool find(const CMPIBroker *b, const CMPIObjectPath *op, Found *found) {
  // The check of the path fills the keys that PH_Get_Account then reads, so the two calls must
  // stay in this order.
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  return CheckForValidObjectPath(b, op, cw::name_first_scoped_key_names.data(), keys, 4, &st) ==
             0 &&
         PH_Get_Account(&found->record, keys) == 0 && found->record;
}

using cw::failed;

CMPIStatus remove(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const CMPIResult *) {
  Found found;
  if (!find(b, op, &found) || !found.is_listed_user()) return failed(b, "DeleteInstance Failed");
  cw::Session session;
  if (!session.open()) return failed(b, "DeleteInstance Failed");
  // The user number is the low six bits, so 0x42 is user 2. The mask comes before the comparison
  // with the default users, so further bits cannot hide one of them.
  uint8_t id = found.record->user_id & 0x3F;
  if (id == 1 || id == 2) return failed(b, "Cannot delete default users");
  // The lock is held until the function returns, so the count of administrators and the deletion
  // are one step. Without it, two requests could each see the other's administrator and remove
  // both.
  auto lock = accounts::lock_administrator_changes();
  // No access is passed for this user, which asks who is left once the slot is empty.
  switch (accounts::administrators_after(id, std::nullopt)) {
    case accounts::Administrators::kKept:
      break;
    case accounts::Administrators::kNoneLeft:
      return failed(b, accounts::kLastAdministratorRefused);
    // When the users cannot be read, nobody knows whether an administrator remains, so the
    // deletion is refused.
    case accounts::Administrators::kUnread:
      return failed(b, "DeleteInstance Failed");
  }
  if (CIM_DelUser(session.get(), id, accounts::kHookTimeout) != 0)
    return failed(b, "DeleteInstance Failed");
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *changed, const char **properties,
                  const CMPIResult *) {
  const CMPIInstance *current = nullptr;
  // Without a property list the present instance is read too, and getModifiableProperties gets it
  // together with the changed one.
  if (!properties) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    current = b->bft->getInstance(b, ctx, op, nullptr, &rc);
    if (!current || rc.rc != CMPI_RC_OK) return failed(b, "Invalid input Object Path\n");
  }
  Found found;
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  // The steps of find are written out here because a bad path and a missing account are answered
  // with different messages.
  if (CheckForValidObjectPath(b, op, cw::name_first_scoped_key_names.data(), keys, 4, &st) != 0)
    return failed(b, "Invalid input Object Path\n");
  if (PH_Get_Account(&found.record, keys) != 0 || !found.is_listed_user())
    return failed(b, "Given instance does not exit\n");

  // These two entries are the whole set a client may change; the count has to agree with the
  // positions filled.
  DefaultList modifiable{};
  AddTo_DefaultList(&modifiable, "UserPassword", 0);
  AddTo_DefaultList(&modifiable, "UserID", 1);
  modifiable.count = 2;
  DefaultList changes{};
  char refused[REFUSED_PROPERTIES_SIZE] = "";
  if (getModifiableProperties(changed, current, properties, &modifiable, &changes, refused) != 0 ||
      changes.count == 0)
    return failed(b, "Invalid parameters / No modifyable properties");
  // Nothing is changed when any part of the request is refused.
  if (refused[0] != '\0')
    return failed(b, ("Invalid Property(s): " + std::string(refused)).c_str());
  int password_flag = 0, name_flag = 0;
  // The requested values are written over the record just read, so whatever the request leaves out
  // keeps its present value. The flags tell which of the two properties were given.
  if (PH_Fill_Account_Struct_for_MI(found.record, &changes, &password_flag, &name_flag) != 0)
    return failed(b, "Invalid property values \n");
  cw::Session session;
  if (!session.open()) return failed(b, "Unable to create IPMI session\n");
  const R &r = *found.record;
  // The change borrows its texts from the record, which found keeps alive until the return.
  // Without a new name, UserID is still the current one and set_name is false; without a new
  // password, the pointer is null. Privilege and enable state are those just read from the BMC.
  UserChange change{.id = static_cast<uint8_t>(r.user_id & 0x3F),
                    .name = r.UserID,
                    .password = password_flag ? r.UserPassword[0] : nullptr,
                    .set_name = name_flag != 0,
                    .privilege = r.privilege,
                    .enable = r.enabled != 0};
  if (accounts::change_user(session.get(), change) != 0)
    return failed(b, "Unable to modify property\n");
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *) {
  if (!accounts::class_is(op, "CIM_Account"))
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Parameters are not valid");
  if (!bmc::equal_ignoring_case(method, "RequestStateChange"))
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Invalid Method Name");
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  // Without arguments an empty value stands in, and the next check refuses the call before its
  // type is looked at.
  CMPIData state = in ? in->ft->getArg(in, "RequestedState", &rc) : CMPIData{};
  if (!in || rc.rc != CMPI_RC_OK)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Parameters are not valid");
  // The state may come as a uint16 or as text, and text must have characters to read. The value
  // itself is not evaluated, since the answer is the same for any state.
  bool text = state.type == CMPI_string && !(state.state & CMPI_nullValue) && state.value.string &&
              state.value.string->ft->getCharPtr(state.value.string, nullptr);
  if (state.type != CMPI_uint16 && !text)
    return cw::status(b, CMPI_RC_ERR_TYPE_MISMATCH, "Wrong Param type");
  accounts::return_value(result, 1);
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

// The record is not even looked at: the client gets a typed null, so a password held in a record
// never reaches a published instance.
bool publish_password(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &) {
  return accounts::set_null(inst, name, CMPI_stringA);
}

bool publish_expiration(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                        const R &r) {
  if (r.PasswordExpiration == kNeverExpires) return accounts::set_null(inst, name, CMPI_dateTime);
  // The expiry is in seconds and the CMPI date takes microseconds. The cast to 64 bits comes
  // before the multiplication: a single day, 86400 seconds, is already 86,400,000,000 microseconds
  // and would not fit in 32 bits.
  auto micros =
      static_cast<CMPIUint64>(PH_GetPasswordExpiry(r.PasswordExpiration)) * cw::kMicrosPerSecond;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIDateTime *when = b->eft->newDateTimeFromBinary(b, micros, 0, &rc);
  if (!when || rc.rc != CMPI_RC_OK) return false;
  CMPIValue v;
  v.dateTime = when;
  return cw::set_value(inst, name, v, CMPI_dateTime);
}

bool publish_algorithm(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  // Returning true without setting anything leaves the property out of the instance; false would
  // report a failure.
  if (!accounts::password_encryption()) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.UserPasswordEncryptionAlgorithm),
                       CMPI_uint16);
}

bool publish_other_algorithm(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                             const R &r) {
  if (!accounts::password_encryption()) return true;
  CMPIValue v;
  // The CMPI value has no const text member; the cast only makes the pointer fit.
  v.chars = const_cast<char *>(r.OtherUserPasswordEncryptionAlgorithm);
  return cw::set_value(inst, name, v, CMPI_chars);
}

// Plain entries copy a record member. The custom ones are for properties that can be null or left
// out, or that are lists.
constexpr cw::Property<R> kProperties[] = {
    accounts::text_even_empty<&R::UserID>("UserID"),
    cw::custom<R, publish_password>("UserPassword"),
    accounts::text_even_empty<&R::ElementName>("ElementName"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::custom<R, accounts::publish_texts<ACCOUNT_TEXTS, R, &R::OrganizationName>>(
        "OrganizationName"),
    cw::custom<R, publish_expiration>("PasswordExpiration"),
    cw::custom<R, publish_algorithm>("UserPasswordEncryptionAlgorithm"),
    cw::uint32<&R::UserPasswordEncoding>("UserPasswordEncoding"),
    cw::custom<R, publish_other_algorithm>("OtherUserPasswordEncryptionAlgorithm"),
};

// Reading goes through enumerate_all and get; release gives back what either of them built. The
// overrides put this file's own functions in place of the usual handling.
constexpr cw::ClassSpec<R> kAccount{
    .cim_class = "CIM_Account",
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .release = release},
    .overrides = {.modify = modify, .remove = remove, .invoke = invoke, .get = get},
};

// Copies a client's password texts into the record (replacing any it had).
bool take_passwords(R *r, CMPIData value) {
  // A value of another type, a null or an empty list is refused, and the record keeps the
  // passwords it had.
  if (value.type != CMPI_stringA || (value.state & CMPI_nullValue) || !value.value.array)
    return false;
  CMPIArray *array = value.value.array;
  CMPICount n = array->ft->getSize(array, nullptr);
  if (n == 0) return false;
  // One entry more than there are texts: calloc leaves it null, and that null ends the list for
  // release and for the loop below.
  auto **texts = static_cast<char **>(std::calloc(n + 1, sizeof(char *)));
  if (!texts) return false;
  if (r->UserPassword) {
    for (char **p = r->UserPassword; *p; ++p) accounts::wipe(*p);
    accounts::free_texts(r->UserPassword, SIZE_MAX);
    std::free(r->UserPassword);
  }
  // The list belongs to the record before it is filled, so if a copy fails, release still finds
  // and frees the texts made so far.
  r->UserPassword = texts;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIData e = array->ft->getElementAt(array, i, nullptr);
    const char *text = e.type == CMPI_string && e.value.string
                           ? e.value.string->ft->getCharPtr(e.value.string, nullptr)
                           : nullptr;
    // An element that is not a text becomes an empty one. A null pointer in the middle would end
    // the list early, and the texts after it would be neither wiped nor freed.
    texts[i] = ::strdup(text ? text : "");
    if (!texts[i]) return false;
  }
  // The first text is the one modify hands to the BMC, so it is the one that has to be a valid
  // password.
  return accounts::valid_password(texts[0]);
}

bool take_name(R *r, CMPIData value) {
  if (value.type != CMPI_string || (value.state & CMPI_nullValue) || !value.value.string)
    return false;
  const char *name = value.value.string->ft->getCharPtr(value.value.string, nullptr);
  // The name is checked before it is copied, so a refused one leaves the record's UserID as it
  // was.
  if (!name || !accounts::valid_user_name(name)) return false;
  cw::copy_text(r->UserID, name);
  return true;
}

}  // namespace

CLASS_MODULE_COUNTED_CLEAN(Account, kAccount)

int PH_Fill_Account(AccountRecord *r, const IPMIUserEntry *entry) {
  if (!r || !entry) return -1;
  cw::copy_text(r->UserID, entry->name);
  cw::copy_text(r->ElementName, entry->name);
  r->RequestedState = 12;
  r->PasswordExpiration = kNeverExpires;
  r->UserPasswordEncryptionAlgorithm = 1;
  cw::copy_text(r->OtherUserPasswordEncryptionAlgorithm, "BlowFish");
  r->UserPasswordEncoding = 2;
  r->user_id = entry->id;
  // The low four bits are the privilege and bit 0x10 is a separate flag: 0x14 is privilege 4 with
  // the flag set.
  r->privilege = entry->privilege & 0x0F;
  r->enabled = entry->enabled;
  // Both the user's enable mark and the 0x10 flag are needed for 2. An enabled user with 0x04 is
  // published as 3, while r->enabled keeps the mark itself for modify to hand back.
  r->EnabledState = (entry->enabled && (entry->privilege & 0x10)) ? 2 : 3;
  // Earlier texts go first, so filling the same record again neither loses memory nor adds a
  // second organisation.
  accounts::free_texts(r->OrganizationName, ACCOUNT_TEXTS);
  return accounts::add_text(r->OrganizationName, ACCOUNT_TEXTS, "zoq") ? 0 : -1;
}

int PH_Fill_Account_Struct_from_CMPI_Inst(AccountRecord *r, const CMPIInstance *account) {
  if (!r || !account || !account->ft) return -1;
  std::string system_name = accounts::bmc_system_name();
  if (system_name.empty()) return -1;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData user = account->ft->getProperty(account, "UserID", &rc);
  // The name is required. A missing, null or invalid one ends the call before any key is written.
  if (rc.rc != CMPI_RC_OK || !take_name(r, user)) return -1;
  // No slot number is known from the client's instance, so Name gets the user's name here and not
  // the "IPMI User-<id>" form.
  cw::copy_text(r->Name, r->UserID);
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->CreationClassName, "CIM_Account");
  cw::copy_text(r->SystemName, system_name.c_str());
  CMPIData password = account->ft->getProperty(account, "UserPassword", &rc);
  // The password is required as well. On -1 the record may already hold the name, the keys and
  // some password texts, which its owner still has to release.
  return rc.rc == CMPI_RC_OK && take_passwords(r, password) ? 0 : -1;
}

int PH_Fill_Account_Struct_for_MI(AccountRecord *r, const DefaultList *changes, int *password_flag,
                                  int *name_flag) {
  if (!r || !changes || !password_flag || !name_flag) return -1;
  // The loop is bounded by the list's own count and by the size of its array, so a count that is
  // too large does not read past the entries.
  for (int i = 0; i < changes->count && i < DEFAULT_LIST_MAX; ++i) {
    const DefaultEntry &e = changes->entries[i];
    if (std::strcmp(e.name, "UserID") == 0) {
      // A flag is set only after its value was accepted. An invalid value ends the call at once,
      // though an earlier entry may already have been copied into the record.
      if (!take_name(r, e.value)) return -1;
      *name_flag = 1;
    } else if (std::strcmp(e.name, "UserPassword") == 0) {
      if (!take_passwords(r, e.value)) return -1;
      *password_flag = 1;
    }
  }
  return 0;
}

int PH_RequestStateChange(const CMPIBroker *b, const CMPIObjectPath *op, uint32_t state) {
  // 2 enables the user and 3 disables it; other states are refused before anything is read.
  if (state != 2 && state != 3) return -1;
  return cw::guarded(
      [&] {
        Found found;
        cw::Session session;
        // The conditions run from left to right, so a session is opened only for a path that leads
        // to a listed user.
        if (!find(b, op, &found) || !found.is_listed_user() || !session.open()) return -1;
        const R &r = *found.record;
        UserChange change{.id = static_cast<uint8_t>(r.user_id & 0x3F),
                          .name = r.Name,
                          .privilege = r.privilege,
                          .enable = state == 2};
        // As in remove, the lock covers both the check and the change and is released when this
        // function returns.
        auto lock = accounts::lock_administrator_changes();
        // The check is made with the access the user would have afterwards. Disabling the last
        // enabled administrator is therefore refused, and so is a change made while the users
        // cannot be read.
        if (accounts::administrators_after(change.id,
                                           accounts::UserAccess{change.enable, change.privilege}) !=
            accounts::Administrators::kKept)
          return -1;
        return accounts::change_user(session.get(), change) == 0 ? 0 : -1;
      },
      [] { return -1; });
}
