// CIM_AccountManagementCapabilities: one built-in instance,
// AccountManagementCapabilities1, stating that accounts can be created,
// modified and deleted and how many user slots the BMC has.  The slot count
// is read over an IPMI session; an enumeration of names needs none.
//
// Departures from the family: MaxElementNameLen is published only while
// ElementNameEditSupported is set, ElementName even when empty, and the two
// password algorithm properties only with the password-encryption build
// feature, as the arrays their class declares.

#include <cstdio>

#include "AccountsCommon.h"
#include "IpmiUsers.h"
#include "ScopedAccess.h"

// Builds the record in two stages: enumerate_all appends it and sets its key, then
// PH_Fill_AccountManagementCapabilities supplies the remaining fields unless only keys were asked
// for. The kKeys and kProperties tables tie record fields to CIM names, and
// kAccountManagementCapabilities joins them with the enumerator for the module macro. Three
// properties go through publish functions of their own, which can leave a property out without
// failing the instance.
BMC_BEGIN_C
typedef struct AccountManagementCapabilitiesRecord {
  char InstanceID[256];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  char ElementName[256];
  int32_t OperationsSupported[16];
  uint16_t MaximumAccountsSupported;
  uint16_t SupportedUserPasswordEncryptionAlgorithms;
  char OtherSupportedUserPasswordEncryptionAlgorithms[64];
} AccountManagementCapabilitiesRecord;

BMC_EXPORT int PH_Fill_AccountManagementCapabilities(AccountManagementCapabilitiesRecord *record);
BMC_END_C

namespace {

using R = AccountManagementCapabilitiesRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  // The count is read after the append and so includes the new record: an array that was empty
  // gives 1, and the InstanceID ends in "1".
  const int position = *count;  // counted from 1
  std::snprintf(r->InstanceID, sizeof r->InstanceID, "%s%d", "AccountManagementCapabilities",
                position);
  // A failed fill fails the whole enumeration, although the record has already been appended and
  // counted.
  return keys_only ? 0 : PH_Fill_AccountManagementCapabilities(r);
}

bool publish_max_length(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                        const R &r) {
  // Returning true without setting anything means "left out on purpose"; false is kept for a real
  // failure.
  if (!r.ElementNameEditSupported) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.MaxElementNameLen), CMPI_uint16);
}

bool publish_algorithms(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                        const R &r) {
  if (!accounts::password_encryption()) return true;
  // The property is an array but the record holds a single value, so the field's address is passed
  // as an array of length 1.
  CMPIArray *array = Dup_uint16_Array(b, 1, &r.SupportedUserPasswordEncryptionAlgorithms);
  if (!array) return false;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_uint16A);
}

bool publish_other_algorithms(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                              const R &r) {
  if (!accounts::password_encryption()) return true;
  // The list ends at the null pointer, so that entry must stay last.
  char *texts[] = {const_cast<char *>(r.OtherSupportedUserPasswordEncryptionAlgorithms), nullptr};
  CMPIArray *array = PH_Dup_variable_string_Array(b, texts);
  if (!array) return false;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::custom<R, publish_max_length>("MaxElementNameLen"),
    accounts::text_even_empty<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::OperationsSupported>("OperationsSupported"),
    cw::uint16<&R::MaximumAccountsSupported>("MaximumAccountsSupported"),
    cw::custom<R, publish_algorithms>("SupportedUserPasswordEncryptionAlgorithms"),
    cw::custom<R, publish_other_algorithms>("OtherSupportedUserPasswordEncryptionAlgorithms"),
};

constexpr cw::ClassSpec<R> kAccountManagementCapabilities{
    .cim_class = "CIM_AccountManagementCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(AccountManagementCapabilities, kAccountManagementCapabilities)

int PH_Fill_AccountManagementCapabilities(AccountManagementCapabilitiesRecord *r) {
  if (!r) return -1;
  cw::Session session;
  // The session is opened before any field is written, so a failure here leaves the record as the
  // caller passed it.
  if (!session.open()) return -1;
  cw::set_list(r->OperationsSupported, "2,3,4");
  cw::copy_text(r->ElementName, "Account Management Capabilities");
  r->MaxElementNameLen = 64;
  // This flag is what lets publish_max_length publish the 64 set above.
  r->ElementNameEditSupported = 1;
  uint8_t max = 0;
  // A failure here returns -1 with the record partly filled, so callers must check the result
  // before using it.
  if (PH_Get_Max_Users_Count(session.get(), &max) != 0) return -1;
  r->MaximumAccountsSupported = max;
  // Both algorithm fields are filled in every build; the feature check happens only when they are
  // published.
  r->SupportedUserPasswordEncryptionAlgorithms = 1;
  cw::copy_text(r->OtherSupportedUserPasswordEncryptionAlgorithms, "BlowFish");
  return 0;
}
