// What the store shows of the BMC's SEL and of the devices its sensor
// records describe: SEL entries of every shape laid out as records and
// following the BMC's log as it changes; fans, redundancy sets and power
// supplies selected from the default server's sensors; the memory count.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "smashstore/seed.h"
#include "store_root.h"

namespace smashstore_test {
namespace {

using nlohmann::json;

// Adds a simulated BMC to the store root. Tests call seed_bmc to set the log and all_records to
// read it back through the store. A test that needs a root without a BMC simply does not seed one.
class StoreDevicesTest : public StoreRoot {
 protected:
  // Seeds the simulated BMC with the default server and the given SEL.
  void seed_bmc(const json& sel) {
    // The fixture's own sensor list and log are replaced before seeding, so a test sees just the
    // entries it passed in. A failed assertion in this helper returns from the helper alone, not
    // from the test that called it.
    std::ifstream in(std::string(SMASHSTORE_FIXTURES) + "/bmc.json");
    json fixture = json::parse(in);
    fixture["sensors"] = json::array();
    fixture["sel"] = sel;
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  }

  // Opens a new handle for each call and copies the rows out before Owned frees their block.
  // Callers that expect a failure pass rc to see the result. When no rows come back the range is
  // empty whatever count holds, so the initial -1 is never added to a null pointer.
  std::vector<sel_record> all_records(int* rc = nullptr) {
    Handle h;
    EXPECT_EQ(db_init(h.out()), 0);
    sel_record* rows = nullptr;
    int count = -1;
    int result = db_get_all_sel_records(h.get(), &count, &rows);
    if (rc) *rc = result;
    Owned<sel_record> owned(rows);
    return std::vector<sel_record>(rows, rows + (rows ? count : 0));
  }
};

// The four entries cover a normal event, an event with out-of-the-ordinary values, an OEM record
// with a time and an OEM record without one. The limit of 8 entries leaves room for the event
// added later.
TEST_F(StoreDevicesTest, SelRecordsAreTheBmcsEntries) {
  seed_bmc({{"max_entries", 8},
            {"entries",
             {{{"timestamp", "2024-06-09T22:47:19Z"},
               {"generator_id", "0x0120"},
               {"sensor_type", "fan"},
               {"sensor_number", 15},
               {"event_type", "0x01"},
               {"data", {"0x52", "0x0E", "0x0F"}}},
              {{"timestamp", 0},
               {"sensor_type", 200},
               {"event_type", "0x7F"},
               {"direction", "deassertion"},
               {"data", {255, 255, 255}}},
              {{"timestamp", 4294967295LL}, {"record_type", "0xC5"}, {"sensor_number", 9}},
              {{"timestamp", 1234}, {"record_type", "0xE0"}, {"sensor_number", 9}}}}});
  std::vector<sel_record> sel = all_records();
  ASSERT_EQ(sel.size(), 4u);
  const sel_record& fan = sel[0];
  // Record IDs count from 1 in log order.
  EXPECT_EQ(fan.record_id, 1);
  // The entry names no record type, so it gets 2, the standard system event record.
  EXPECT_EQ(fan.record_type, 2);
  EXPECT_EQ(fan.timestamp, 1717973239);
  // The generator id is split low byte first: 0x0120 becomes 0x20, 0x01.
  EXPECT_EQ(fan.generator_id[0], 0x20);
  EXPECT_EQ(fan.generator_id[1], 0x01);
  EXPECT_EQ(fan.evm_rev, 4);
  EXPECT_EQ(fan.sensor_type, 4);
  EXPECT_EQ(fan.sensor_number, 15);
  EXPECT_EQ(fan.event_dir_type, 0x01);
  EXPECT_EQ(fan.event_data1, 0x52);
  EXPECT_EQ(fan.event_data3, 0x0F);
  // Unknown types, reserved bits and a zero time pass through as they are.
  EXPECT_EQ(sel[1].timestamp, 0);
  EXPECT_EQ(sel[1].sensor_type, 200);
  // The event type fills the low seven bits and deassertion sets the top one: 0x7F | 0x80 = 0xFF.
  EXPECT_EQ(sel[1].event_dir_type, 0xFF);
  // OEM records: only the ID, the type and (0xC0-0xDF) the time.
  EXPECT_EQ(sel[2].record_type, 0xC5);
  // 4294967295 is 0xFFFFFFFF, which reads as -1 in a signed 32-bit field.
  EXPECT_EQ(sel[2].timestamp, -1) << "the 32-bit time, taken as signed";
  // The entry was seeded with sensor number 9, but the field stays zero for an OEM record.
  EXPECT_EQ(sel[2].sensor_number, 0);
  EXPECT_EQ(sel[3].record_type, 0xE0);
  EXPECT_EQ(sel[3].timestamp, 0) << "no time in this OEM record";

  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  sel_record* row = nullptr;
  ASSERT_EQ(db_get_sel_record(h.get(), 3, &row), 0);
  Owned<sel_record> third(row);
  EXPECT_EQ(third->record_type, 0xC5);
  // The log holds IDs 1 to 4, so 0 and 5 lie just outside it. 65536 does not fit a 16-bit record
  // ID and would turn into 0 if it were cut down.
  for (int missing : {0, 5, -1, 65536}) {
    // Starting from a non-null pointer shows that the failed call itself clears the output.
    row = reinterpret_cast<sel_record*>(0x1);
    EXPECT_NE(db_get_sel_record(h.get(), missing, &row), 0) << missing;
    EXPECT_EQ(row, nullptr);
  }

  // The log grows and empties with the BMC's.
  int id = 0;
  ASSERT_TRUE(bmcsim::add_sel_event(R"({"sensor_type": "memory", "sensor_number": 96,
      "event_type": "0x6F", "data": [0, 255, 255]})",
                                    &id));
  sel = all_records();
  ASSERT_EQ(sel.size(), 5u);
  EXPECT_EQ(sel.back().record_id, id);
  EXPECT_EQ(sel.back().sensor_type, 0x0C);
  seed_bmc({{"entries", json::array()}});
  // An empty log is a success with no rows, unlike a log that cannot be read. Starting rc at -1
  // makes sure that the 0 comes from the call.
  int rc = -1;
  EXPECT_TRUE(all_records(&rc).empty());
  EXPECT_EQ(rc, 0);
}

TEST_F(StoreDevicesTest, SelThatCannotBeReadFails) {
  int rc = 0;
  EXPECT_TRUE(all_records(&rc).empty());
  EXPECT_NE(rc, 0) << "no simulated BMC in this root";
  // From here on the log can be read, so the failures below come from the handle alone.
  seed_bmc({{"entries", json::array()}});
  Handle tmp;
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  sel_record* rows = nullptr;
  int count = 0;
  EXPECT_NE(db_get_all_sel_records(tmp.get(), &count, &rows), 0) << "a handle of another store";
  EXPECT_NE(db_get_all_sel_records(nullptr, &count, &rows), 0);
  EXPECT_EQ(rows, nullptr);
}

TEST_F(StoreDevicesTest, DevicesOfTheDefaultSensors) {
  ASSERT_EQ(smashstore::seed(std::string(SMASHSTORE_FIXTURES) + "/store.json"), "");
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);

  full_sdr* full = nullptr;
  int n = -1;
  ASSERT_EQ(db_get_all_full_sdrs_by_phy_elem_type(h.get(), SMASH_PHY_ELEM_FAN, &n, &full), 0);
  // Owned takes the block now because full is passed to another query further down, which
  // overwrites the pointer.
  Owned<full_sdr> fans(full);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(full[i].ipmi_sensor_type, 4);
    EXPECT_EQ(full[i].entity_id, 29);
  }
  EXPECT_STREQ(full[1].sensor_name, "FAN2");
  compact_sdr* compact = nullptr;
  ASSERT_EQ(db_get_all_compact_sdrs_by_phy_elem_type(h.get(), SMASH_PHY_ELEM_FAN, &n, &compact), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(compact, nullptr);
  // This 4 is a physical element type, not the IPMI sensor type 4 that the fans above carry. A
  // type without sensors succeeds with no rows.
  ASSERT_EQ(db_get_all_full_sdrs_by_phy_elem_type(h.get(), 4, &n, &full), 0);
  EXPECT_EQ(n, 0) << "a type the store knows no sensors of";

  ASSERT_EQ(db_get_all_redundancyset(h.get(), &n, &compact), 0);
  Owned<compact_sdr> sets(compact);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(compact[0].sensor_name, "PS Redundancy");

  char** list = nullptr;
  ASSERT_EQ(get_all_ps_from_db(&list, &n, 0, 0), 0);
  std::vector<std::string> supplies;
  // Each string is an allocation of its own, so the strings are freed one by one and the array
  // that held them last.
  for (int i = 0; i < n; ++i) {
    supplies.push_back(list[i]);
    std::free(list[i]);
  }
  std::free(list);
  EXPECT_EQ(supplies, (std::vector<std::string>{"10:1:1", "10:2:2"}));
  char* id = nullptr;
  // Supplies are numbered from 1 in list order: 2 gives the second entry, while 0 and 3 lie
  // outside the two supplies.
  ASSERT_EQ(get_ps_from_db(&id, 2), 0);
  Owned<char> second(id);
  EXPECT_STREQ(id, "10:2:2");
  for (int missing : {0, 3, -7}) EXPECT_NE(get_ps_from_db(&id, missing), 0) << missing;
}

TEST_F(StoreDevicesTest, MemoryCountIsTheSmbiosModules) {
  Handle h, tmp;
  ASSERT_EQ(db_init(h.out()), 0);
  int count = -1;
  EXPECT_NE(db_get_memory_cnt(h.get(), &count), 0) << "no SMBIOS tables yet";
  std::filesystem::create_directories(root_ / "conf");
  std::filesystem::copy_file(std::string(SMASHSTORE_FIXTURES) + "/smbios.json",
                             root_ / "conf/smbios.json");
  // The same handle now succeeds without being reopened, so the tables are looked up at the time
  // of the call.
  ASSERT_EQ(db_get_memory_cnt(h.get(), &count), 0);
  EXPECT_EQ(count, 12);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  // The SMBIOS file is in place by now, so it is the temporary store's handle that makes this call
  // fail.
  EXPECT_NE(db_get_memory_cnt(tmp.get(), &count), 0);
}

}  // namespace
}  // namespace smashstore_test
