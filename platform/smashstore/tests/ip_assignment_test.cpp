// The IP assignment settings and the pending static configuration: read by
// InstanceID, and the pending row's life (made once, written anew only
// after it was deleted, deleted once).

#include <cstdio>
#include <string>

#include "store_root.h"

namespace smashstore_test {
namespace {

using IpAssignmentTest = StoreRoot;

// Makes a pending row from an IPv4 address and mask, with the other values fixed. The braces zero
// the record first, so fields not set here are 0 or empty, and snprintf cuts an overlong text to
// its field and ends it with a NUL.
static_ip_assignment_settingdata pending(const char* ipv4, const char* mask) {
  static_ip_assignment_settingdata row{};
  std::snprintf(row.identifier, sizeof row.identifier, "1");
  std::snprintf(row.ipv4_address, sizeof row.ipv4_address, "%s", ipv4);
  std::snprintf(row.ipv4_subnet_mask, sizeof row.ipv4_subnet_mask, "%s", mask);
  std::snprintf(row.ipv6_address, sizeof row.ipv6_address, "::");
  row.ipv6_address_type = 2;
  return row;
}

std::vector<std::string> pending_rows(DBHandle h) {
  static_ip_assignment_settingdata* raw = nullptr;
  int count = -1;
  EXPECT_EQ(db_get_all_static_ip_assignment_settingdata(h, &count, &raw), 0);
  Owned<static_ip_assignment_settingdata> rows(raw);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.push_back(std::string(raw[i].ipv4_address) + "/" + raw[i].ipv4_subnet_mask);
  return out;
}

TEST_F(IpAssignmentTest, SettingsAreReadByInstanceId) {
  ASSERT_EQ(seed_text(R"({"main": {"ip_assignment_settingdata": [
      {"instance_id": "IPAssignmentSettingData-DHCP", "address_origin": 4,
       "element_name": "DHCP"},
      {"instance_id": "IPAssignmentSettingData-Static", "address_origin": 3,
       "element_name": "Static"}]}})"),
            "");
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  ip_assignment_settingdata* raw = nullptr;
  ASSERT_EQ(db_get_ip_assignment_setting_data(h.get(), "IPAssignmentSettingData-Static", &raw), 0);
  Owned<ip_assignment_settingdata> row(raw);
  EXPECT_EQ(row->address_origin, 3);
  EXPECT_STREQ(row->element_name, "Static");
  // Cleared because it still holds the address of the row that Owned has taken; the null check
  // below must not see that old pointer.
  raw = nullptr;
  EXPECT_NE(db_get_ip_assignment_setting_data(h.get(), "ipassignmentsettingdata-static", &raw), 0)
      << "keys are taken literally";
  EXPECT_EQ(raw, nullptr);
  int count = 0;
  ASSERT_EQ(db_get_all_ip_assignment_settingdata(h.get(), &count, &raw), 0);
  Owned<ip_assignment_settingdata> all(raw);
  EXPECT_EQ(count, 2);
}

TEST_F(IpAssignmentTest, PendingRowIsMadeOnceWrittenAnewAndDeletedOnce) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  EXPECT_TRUE(pending_rows(h.get()).empty());
  EXPECT_NE(db_delete_static_ip(h.get()), 0) << "nothing to delete";

  auto defaults = pending("0.0.0.0", "0.0.0.0");
  ASSERT_EQ(db_init_static_ip_assignment_settingdata(h.get(), &defaults), 0);
  // Differs from the defaults in address and mask, so the text read back tells which of the two
  // records was stored.
  auto edited = pending("192.0.2.77", "255.255.255.0");
  EXPECT_NE(db_set_static_ip_assignment_settingdata(h.get(), &edited), 0)
      << "no replacement in one step";
  EXPECT_EQ(pending_rows(h.get()), std::vector<std::string>{"0.0.0.0/0.0.0.0"});

  ASSERT_EQ(db_delete_static_ip(h.get()), 0);
  ASSERT_EQ(db_set_static_ip_assignment_settingdata(h.get(), &edited), 0);
  // Answers 0 although a row exists: init keeps the row it finds, while set refuses when there is
  // one.
  ASSERT_EQ(db_init_static_ip_assignment_settingdata(h.get(), &defaults), 0);
  EXPECT_EQ(pending_rows(h.get()), std::vector<std::string>{"192.0.2.77/255.255.255.0"})
      << "a second init keeps the row and its changes";

  EXPECT_EQ(db_delete_static_ip(h.get()), 0);
  EXPECT_TRUE(pending_rows(h.get()).empty());
  // The table is empty here, so these refusals come from the null record and not from a row
  // already present.
  EXPECT_NE(db_set_static_ip_assignment_settingdata(h.get(), nullptr), 0);
  EXPECT_NE(db_init_static_ip_assignment_settingdata(h.get(), nullptr), 0);
}

}  // namespace
}  // namespace smashstore_test
