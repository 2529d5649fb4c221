// CIM_AccountSettingData: one built-in instance, AccountSettingData1.

#include <cstdio>

#include "ClassModule.h"

// Answers from a single built-in record instead of a store. Enumeration appends one record,
// numbers its key from the running count, and adds the display name unless only keys were asked
// for; the class spec hands that routine, the key and the property to the module macro.
BMC_BEGIN_C
typedef struct AccountSettingDataRecord {
  char InstanceID[256];
  char ElementName[256];
} AccountSettingDataRecord;

BMC_EXPORT void PH_Fill_AccountSettingData(AccountSettingDataRecord *record);
BMC_END_C

namespace {

using R = AccountSettingDataRecord;

int enumerate_all(R **array, int *count, int keys_only) {
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  const int position = *count;  // counted from 1
  // A count of 1 after the append gives "AccountSettingData1", the same text the fill routine
  // writes.
  std::snprintf(r->InstanceID, sizeof r->InstanceID, "%s%d", "AccountSettingData", position);
  if (!keys_only) PH_Fill_AccountSettingData(r);
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};
constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kAccountSettingData{
    .cim_class = "CIM_AccountSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(AccountSettingData, kAccountSettingData)

void PH_Fill_AccountSettingData(AccountSettingDataRecord *r) {
  if (r) cw::copy_text(r->ElementName, "AccountSettingData1");
}
