// CIM_Identity: one identity per listed user of the BMC, named by the
// user's name ("anonymous" for user 1).  A get finds the user by name.
//
// Departures from the family: PH_Fill_Identity takes the user's name, and
// ElementName is published even when empty.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AccountsCommon.h"
#include "IpmiUsers.h"

BMC_BEGIN_C
typedef struct IdentityRecord {
  char InstanceID[256];
  char ElementName[256];
} IdentityRecord;

BMC_EXPORT void PH_Fill_Identity(IdentityRecord *record, const char *user_name);
BMC_END_C

namespace {

using R = IdentityRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  IPMIUserEntry *users = nullptr;
  int n = 0;
  if (PH_Get_All_Users(PH_USERS_NAMES, &n, &users) != 0) return -1;
  std::unique_ptr<IPMIUserEntry, decltype(&std::free)> owned(users, &std::free);
  if (n == 0) return 0;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  for (int i = 0; i < n; ++i) {
    cw::copy_text(first[i].InstanceID, users[i].name);
    if (!keys_only) PH_Fill_Identity(&first[i], users[i].name);
  }
  return 0;
}

int get(R **out, CMPIString **keys) {
  const char *id = keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  IPMIUserEntry entry{};
  if (!id || PH_Get_User(PH_USER_BY_NAME, id, &entry) != 0) return -1;
  if (std::strcmp(entry.name, id) != 0) return -1;  // no user has that name
  auto *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  cw::copy_text(r->InstanceID, entry.name);
  PH_Fill_Identity(r, entry.name);
  *out = r;
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};
constexpr cw::Property<R> kProperties[] = {
    accounts::text_even_empty<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kIdentity{
    .cim_class = "CIM_Identity",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(Identity, kIdentity)

void PH_Fill_Identity(IdentityRecord *r, const char *user_name) {
  if (r)
    std::snprintf(r->ElementName, sizeof r->ElementName, "Identity for user: %s",
                  user_name ? user_name : "");
}
