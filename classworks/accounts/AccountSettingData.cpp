// CIM_AccountSettingData: one built-in instance, AccountSettingData1.

#include <cstdio>

#include "ClassModule.h"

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
  R *r = cw::grow(array, count, 1);
  if (!r) return -1;
  int position = (*count < 0 ? 0 : *count) + 1;
  *count = position;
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

CW_EXPORT_CI(AccountSettingData, kAccountSettingData)
CW_EXPORT_MI(AccountSettingData, kAccountSettingData)
CW_EXPORT_DI(AccountSettingData, kAccountSettingData)
CW_EXPORT_IM(AccountSettingData, kAccountSettingData)
CW_EXPORT_GI(AccountSettingData, kAccountSettingData)
CW_EXPORT_EI(AccountSettingData, kAccountSettingData)
CW_EXPORT_EIN(AccountSettingData, kAccountSettingData)
CW_EXPORT_MAKEPATH(AccountSettingData, kAccountSettingData)
CW_EXPORT_MAKEINST(AccountSettingData, kAccountSettingData)
CW_EXPORT_ENUMALL(AccountSettingData, kAccountSettingData)
CW_EXPORT_CLEAN(AccountSettingData, kAccountSettingData)
CW_EXPORT_GET(AccountSettingData, kAccountSettingData)
CW_EXPORT_INSTARRAY(AccountSettingData, kAccountSettingData)

void PH_Fill_AccountSettingData(AccountSettingDataRecord *r) {
  if (r) cw::copy_text(r->ElementName, "AccountSettingData1");
}
