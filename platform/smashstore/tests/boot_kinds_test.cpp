// The boot kinds: sources, configurations and capabilities read by their
// exact InstanceID, and the boot order, replaced whole, emptied, and with
// one place per source.

#include <cstdio>
#include <string>
#include <vector>

#include "store_root.h"

namespace smashstore_test {
namespace {

using BootKindsTest = StoreRoot;

// Value-initialising the row zeroes every byte that is not set here, and snprintf cuts an id too
// long for the field instead of running past it.
boot_order row(const char* id, int position) {
  boot_order r{};
  std::snprintf(r.instance_id, sizeof r.instance_id, "%s", id);
  r.position = position;
  return r;
}

// Turns the boot order into strings such as "Host:PXE@1", so that one comparison covers the ids,
// the positions and the sequence of the rows. The strings follow the sequence the store returns
// and are not sorted by position. The row block goes to Owned before the strings are built, and an
// empty table gives an empty vector.
std::vector<std::string> order(DBHandle h) {
  boot_order* rows = nullptr;
  int n = 0;
  EXPECT_EQ(db_get_all_boot_order(h, &n, &rows), 0);
  Owned<boot_order> all(rows);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(std::string(rows[i].instance_id) + "@" + std::to_string(rows[i].position));
  return out;
}

TEST_F(BootKindsTest, BootOrderIsReplacedWhole) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  EXPECT_EQ(db_delete_boot_order(h.get()), 0) << "an empty table empties";
  // The rows are expected back in the sequence of this array.
  const boot_order first[] = {row("Host:PXE", 1), row("Host:Disk", 2), row("Host:USB", 3)};
  ASSERT_EQ(db_replace_boot_order(h.get(), first, 3), 0);
  EXPECT_EQ(order(h.get()), (std::vector<std::string>{"Host:PXE@1", "Host:Disk@2", "Host:USB@3"}));
  // The second list is shorter and reversed: Host:Disk has to vanish, and Host:USB has to come
  // first with position 1, so merging into the old rows would fail the comparison.
  const boot_order second[] = {row("Host:USB", 1), row("Host:PXE", 2)};
  ASSERT_EQ(db_replace_boot_order(h.get(), second, 2), 0);
  EXPECT_EQ(order(h.get()), (std::vector<std::string>{"Host:USB@1", "Host:PXE@2"}));

  // Setting one source goes by its instance_id. Host:PXE moves from position 2 to 1 but stays
  // second in the list, and Host:USB keeps position 1, so two sources may share a position.
  // Host:CD is not listed yet and is added at the end.
  const boot_order moved = row("Host:PXE", 1);
  ASSERT_EQ(db_set_boot_order(h.get(), &moved), 0);
  const boot_order added = row("Host:CD", 3);
  ASSERT_EQ(db_set_boot_order(h.get(), &added), 0);
  EXPECT_EQ(order(h.get()), (std::vector<std::string>{"Host:USB@1", "Host:PXE@1", "Host:CD@3"}))
      << "a listed source keeps one row";

  ASSERT_EQ(db_delete_boot_order(h.get()), 0);
  EXPECT_TRUE(order(h.get()).empty());

  // A null list with a count of 2 and a negative count with a real list are both refused.
  EXPECT_NE(db_replace_boot_order(h.get(), nullptr, 2), 0);
  EXPECT_NE(db_replace_boot_order(h.get(), first, -1), 0);
  Handle tmp;
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  EXPECT_NE(db_replace_boot_order(tmp.get(), first, 3), 0) << "the main store's kind";
  EXPECT_NE(db_delete_boot_order(tmp.get()), 0);
  EXPECT_NE(db_delete_boot_order(nullptr), 0);
}

// Each lookup goes by the full InstanceID. Fields that the seeded rows leave out stay zero,
// because seeding fills records that start out zeroed.
TEST_F(BootKindsTest, BootRowsAreFoundByTheirExactInstanceId) {
  ASSERT_EQ(seed_text(R"({"main": {
    "boot_source_setting": [{"instance_id": "Host:PXE", "boot_string": "PXE",
                             "structured_boot_string": "CIM:Network:1", "fail_through_supported": 1}],
    "boot_config_setting": [{"instance_id": "HostBootConfigSetting", "element_name": "Host"}],
    "boot_service_capabilities": [{"instance_id": "Caps", "boot_config_capabilities": 2}],
    "boot_service": [{"system_creation_class_name": "CIM_SPComputerSystem", "name": "SP Boot Service"}]}})"),
            "");
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  boot_source_setting* source = nullptr;
  ASSERT_EQ(db_get_boot_source_setting(h.get(), "Host:PXE", &source), 0);
  Owned<boot_source_setting> s(source);
  EXPECT_STREQ(s->structured_boot_string, "CIM:Network:1");
  EXPECT_EQ(s->fail_through_supported, 1);
  boot_source_setting* none = nullptr;
  // This id differs from the seeded one only in letter case, so it must not match.
  EXPECT_NE(db_get_boot_source_setting(h.get(), "host:pxe", &none), 0);
  EXPECT_EQ(none, nullptr);

  boot_config_setting* config = nullptr;
  ASSERT_EQ(db_get_boot_config_setting(h.get(), "HostBootConfigSetting", &config), 0);
  Owned<boot_config_setting> c(config);
  EXPECT_STREQ(c->element_name, "Host");
  boot_service_capabilities* caps = nullptr;
  ASSERT_EQ(db_get_boot_service_cap(h.get(), "Caps", &caps), 0);
  Owned<boot_service_capabilities> k(caps);
  EXPECT_EQ(k->boot_config_capabilities, 2);
  boot_service* services = nullptr;
  int n = 0;
  ASSERT_EQ(db_get_all_boot_service(h.get(), &n, &services), 0);
  Owned<boot_service> all(services);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(services[0].name, "SP Boot Service");
}

}  // namespace
}  // namespace smashstore_test
