// The indication kinds: rows read by a Name the caller puts in its own
// record (never past that record's field), replaced by Name, deleted by
// Name; the single indication service row; message numbers by description.

#include <cstring>
#include <string>

#include "store_root.h"

namespace smashstore_test {
namespace {

using IndicationKindsTest = StoreRoot;

// Set, get and delete all go by the Name, and setting a Name that already exists replaces its row.
TEST_F(IndicationKindsTest, ListenersByName) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  listener_destination a{}, b{};
  std::snprintf(a.name, sizeof a.name, "CIMXML-1");
  std::snprintf(a.destination, sizeof a.destination, "http://192.0.2.7:5988/cimom");
  std::snprintf(b.name, sizeof b.name, "CIMXML-2");
  std::snprintf(b.destination, sizeof b.destination, "http://192.0.2.8:5990");
  ASSERT_EQ(db_set_listener_destination(h.get(), &a), 0);
  ASSERT_EQ(db_set_listener_destination(h.get(), &b), 0);
  std::snprintf(a.destination, sizeof a.destination, "http://192.0.2.9:5988");
  ASSERT_EQ(db_set_listener_destination(h.get(), &a), 0) << "replaces the row of that Name";

  listener_destination* rows = nullptr;
  int count = 0;
  // The rows come before the count here, while db_get_all_boot_order takes the count first.
  ASSERT_EQ(db_get_all_listener_destination(h.get(), &rows, &count), 0);
  Owned<listener_destination> all(rows);
  ASSERT_EQ(count, 2);
  // CIMXML-1 was written last but is still listed first, because a replaced row keeps its place in
  // store order.
  EXPECT_STREQ(all.get()[0].name, "CIMXML-1");
  EXPECT_STREQ(all.get()[0].destination, "http://192.0.2.9:5988");

  // The record serves as both input and output: its name picks the row, and a match fills in the
  // rest.
  listener_destination want{};
  std::snprintf(want.name, sizeof want.name, "CIMXML-2");
  ASSERT_EQ(db_get_listener_destination(h.get(), &want), 0);
  EXPECT_STREQ(want.destination, "http://192.0.2.8:5990");

  // A Name filling its whole field is read within it.
  listener_destination full{};
  // No NUL is left in the field, so a plain C string read would run on into destination.
  std::memset(full.name, 'N', sizeof full.name);
  EXPECT_NE(db_get_listener_destination(h.get(), &full), 0);
  EXPECT_EQ(full.destination[0], '\0') << "a missing row leaves the record untouched";

  ASSERT_EQ(db_delete_listener_destination(h.get(), "CIMXML-2"), 0);
  // A second delete matches no row, which counts as a failure. The lookup after it uses the Name
  // still held in want.
  EXPECT_NE(db_delete_listener_destination(h.get(), "CIMXML-2"), 0);
  EXPECT_NE(db_get_listener_destination(h.get(), &want), 0);
}

TEST_F(IndicationKindsTest, FiltersByName) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  indication_filter_cimxml f{};
  std::snprintf(f.name, sizeof f.name, "IndicationFilter:CIMXML-1");
  // The statement has 59 characters and the padding adds 400 blanks, 459 in all, so trailing
  // blanks have to survive the store as well.
  std::string query =
      "select * from CIM_AlertIndication where PerceivedSeverity=6" + std::string(400, ' ');
  std::snprintf(f.query, sizeof f.query, "%s", query.c_str());
  f.sensor_number = 0xFF;
  f.sensor_type = 0xFF;
  f.event_severity = 0x10;
  ASSERT_EQ(db_set_indication_filter_cimxml(h.get(), &f), 0);

  indication_filter_cimxml got{};
  std::snprintf(got.name, sizeof got.name, "IndicationFilter:CIMXML-1");
  ASSERT_EQ(db_get_indication_filter_cimxml(h.get(), &got), 0);
  // The comparison covers whole records, including the bytes behind each text's end. That works
  // because f starts zeroed and the rows read back come in zeroed memory.
  EXPECT_EQ(std::memcmp(&got, &f, sizeof f), 0) << "the whole query and the compiled fields";
  ASSERT_EQ(db_delete_indication_filter_cimxml(h.get(), "IndicationFilter:CIMXML-1"), 0);
  indication_filter_cimxml* rows = nullptr;
  // The count starts at -1, so the 0 below must have been written by the call. An empty table is a
  // success with a null block.
  int count = -1;
  ASSERT_EQ(db_get_all_indication_filter_cimxml(h.get(), &rows, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rows, nullptr);
}

// The service row is not keyed by its Name: setting it again under another Name has to replace the
// one row, not add a second.
TEST_F(IndicationKindsTest, OneServiceRowAndMessageNumbers) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  indication_service none{};
  EXPECT_NE(db_get_indication_service(h.get(), &none), 0);
  indication_service s{};
  std::snprintf(s.name, sizeof s.name, "IndicationService");
  // A negative interval checks that the sign survives storing and reading.
  s.delivery_retry_interval = -1;
  ASSERT_EQ(db_set_indication_service(h.get(), &s), 0);
  std::snprintf(s.name, sizeof s.name, "Renamed");
  s.delivery_retry_attempts = 5;
  ASSERT_EQ(db_set_indication_service(h.get(), &s), 0);
  indication_service got{};
  ASSERT_EQ(db_get_indication_service(h.get(), &got), 0);
  EXPECT_STREQ(got.name, "Renamed");
  EXPECT_EQ(got.delivery_retry_attempts, 5);
  EXPECT_EQ(got.delivery_retry_interval, -1);

  // Seeding drops and remakes the store's tables, so it comes after the service row checks, whose
  // row would be lost.
  EXPECT_EQ(seed_text(R"({"main": {"MessageID": [
      {"number": 4096, "description": "Unknown"},
      {"number": 4101, "description": "Upper Critical - going high"}]}})"),
            "");
  Handle again;
  ASSERT_EQ(db_init(again.out()), 0);
  MessageID m{};
  ASSERT_EQ(db_get_MessageID(again.get(), "Upper Critical - going high", &m), 0);
  EXPECT_EQ(m.number, 4101);
  // This text differs from the seeded one only in the case of its first letters.
  EXPECT_NE(db_get_MessageID(again.get(), "upper critical - going high", &m), 0)
      << "the description is taken literally";
  EXPECT_NE(db_get_MessageID(again.get(), nullptr, &m), 0);
}

}  // namespace
}  // namespace smashstore_test
