// The redirection kinds: the console's single access point and service
// rows, read and changed as "the" row; and the requested states, one row
// per class name, key name and key value, added once and changed in place.

#include <cstring>

#include "store_root.h"

namespace smashstore_test {
namespace {

using RedirectionKindsTest = StoreRoot;

// Makes a complete access point record for the whole-row modify. It is zeroed first because the
// row read back is compared with memcmp. Its requested state of 5 differs from the 0 that SOL2 has
// before the change, so the comparison also shows that this field was written.
textSAP access_point(const char* name, unsigned enabled) {
  textSAP row{};
  std::snprintf(row.name, sizeof row.name, "%s", name);
  std::snprintf(row.element_name, sizeof row.element_name, "Serial over LAN Access Point");
  row.enabled_state = enabled;
  row.requested_state = 5;
  std::snprintf(row.session_terminate_sequence, sizeof row.session_terminate_sequence, "~.");
  return row;
}

TEST_F(RedirectionKindsTest, TheConsoleAccessPointAndService) {
  // Two rows in each table, so that "the first row" can be told from "any row". SOL2 has no
  // requested_state and therefore reads as 0.
  ASSERT_EQ(seed_text(R"({"main": {
      "textSAP": [{"name": "SOL1", "enabled_state": 2, "requested_state": 5},
                  {"name": "SOL2", "enabled_state": 3}],
      "trs": [{"name": "TRS", "enabled_state": 2, "requested_state": 5, "sharing_mode": 3},
              {"name": "TRS2"}]}})"),
            "");
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  textSAP row{};
  // Despite its name this fills one record, in the caller's own storage; there is nothing to
  // release afterwards.
  ASSERT_EQ(db_get_all_textSAP(h.get(), &row), 0);
  EXPECT_STREQ(row.name, "SOL1") << "the first row is the access point";
  ASSERT_EQ(db_get_textSAP(h.get(), "SOL2", &row), 0);
  EXPECT_EQ(row.enabled_state, 3u);
  EXPECT_NE(db_get_textSAP(h.get(), "sol2", &row), 0) << "Names are taken literally";

  // Takes no name and so changes the first row: SOL1 goes from 5 to 6, while SOL2 stays at 0.
  ASSERT_EQ(db_modify_textSAP_rs(h.get(), 6), 0);
  ASSERT_EQ(db_get_textSAP(h.get(), "SOL1", &row), 0);
  EXPECT_EQ(row.requested_state, 6u);
  ASSERT_EQ(db_get_textSAP(h.get(), "SOL2", &row), 0);
  EXPECT_EQ(row.requested_state, 0u) << "only the access point's row changes";

  // This modify finds its row by the name inside the record and replaces the rest: SOL2 goes from
  // enabled state 3 to 2 and from requested state 0 to 5.
  textSAP changed = access_point("SOL2", 2);
  ASSERT_EQ(db_modify_textSAP(h.get(), &changed), 0);
  ASSERT_EQ(db_get_textSAP(h.get(), "SOL2", &row), 0);
  EXPECT_EQ(std::memcmp(&row, &changed, sizeof row), 0);
  textSAP unknown = access_point("SOL3", 2);
  EXPECT_NE(db_modify_textSAP(h.get(), &unknown), 0) << "modify adds no row";
  EXPECT_NE(db_get_textSAP(h.get(), "SOL3", &row), 0);

  trs service{};
  int count = -1;
  ASSERT_EQ(db_get_trs(h.get(), &service, &count), 0);
  // The count covers the whole table, though only the first row is copied out.
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(service.name, "TRS");
  // Moves the first service from requested state 5 and enabled state 2 to 3 and 3; its sharing
  // mode was 3 in the fixture and must be left alone.
  ASSERT_EQ(db_modify_trs_rs(h.get(), 3, 3), 0);
  ASSERT_EQ(db_get_trs(h.get(), &service, &count), 0);
  EXPECT_EQ(service.requested_state, 3u);
  EXPECT_EQ(service.enabled_state, 3u);
  EXPECT_EQ(service.sharing_mode, 3u);
}

TEST_F(RedirectionKindsTest, AnEmptyConsoleStore) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  // Filled with a known name to show that a failed read leaves the caller's record as it was.
  textSAP row = access_point("untouched", 2);
  EXPECT_NE(db_get_all_textSAP(h.get(), &row), 0);
  EXPECT_STREQ(row.name, "untouched");
  EXPECT_NE(db_modify_textSAP_rs(h.get(), 6), 0);
  trs service{};
  int count = -1;
  // Unlike the access point read, this one succeeds on an empty table, so callers must look at
  // count before they use the record.
  ASSERT_EQ(db_get_trs(h.get(), &service, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_NE(db_modify_trs_rs(h.get(), 2, 6), 0);
}

// Makes a record that serves both ways: set stores it whole, while get takes the class, key name
// and key value from it as the key and writes the state into the same record.
req_state_change request(const char* cls, const char* key, const char* value, int state) {
  req_state_change r{};
  std::snprintf(r.class_name, sizeof r.class_name, "%s", cls);
  std::snprintf(r.key_name, sizeof r.key_name, "%s", key);
  std::snprintf(r.key_value, sizeof r.key_value, "%s", value);
  r.requested_state = state;
  return r;
}

TEST_F(RedirectionKindsTest, RequestedStatesByClassAndKey) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  req_state_change kvm = request("CIM_KVMRedirectionSAP", "", "", -7);
  EXPECT_NE(db_get_req_state_change(h.get(), &kvm), 0);
  EXPECT_EQ(kvm.requested_state, -7) << "a missing row leaves the record untouched";

  // Five writes on three distinct keys. The fourth changes RemoteMediaRedirection from 6 to 2 and
  // the fifth changes the KVM row from 2 to 6; both must succeed although their rows exist.
  const req_state_change rows[] = {
      request("CIM_KVMRedirectionSAP", "", "", 2),
      request("CIM_MediaRedirectionSAP", "Name", "LocalMediaRedirection", 3),
      request("CIM_MediaRedirectionSAP", "Name", "RemoteMediaRedirection", 6),
      request("CIM_MediaRedirectionSAP", "Name", "RemoteMediaRedirection", 2),  // replaces
      request("CIM_KVMRedirectionSAP", "", "", 6),                              // replaces
  };
  for (const req_state_change& r : rows) ASSERT_EQ(db_set_req_state_change(h.get(), &r), 0);

  struct Expect {
    const char *cls, *key, *value;
    int state;  // -1: no row
  };
  // The last three rows each miss by one part: empty key texts, other letter case, another class.
  // All three parts have to match exactly.
  const Expect kExpected[] = {
      {"CIM_KVMRedirectionSAP", "", "", 6},
      {"CIM_MediaRedirectionSAP", "Name", "LocalMediaRedirection", 3},
      {"CIM_MediaRedirectionSAP", "Name", "RemoteMediaRedirection", 2},
      {"CIM_MediaRedirectionSAP", "", "", -1},
      {"CIM_MediaRedirectionSAP", "Name", "localmediaredirection", -1},
      {"CIM_RedirectionService", "Name", "LocalMediaRedirection", -1},
  };
  for (const Expect& e : kExpected) {
    // Starts at -1, which none of the stored rows uses, so a missing row and a wrong state both
    // show up as a mismatch.
    req_state_change r = request(e.cls, e.key, e.value, -1);
    EXPECT_EQ(db_get_req_state_change(h.get(), &r) == 0 ? r.requested_state : -1, e.state)
        << e.cls << " " << e.key << "=" << e.value;
  }

  // Texts filling their whole fields are read within them.
  req_state_change full{};
  // Leaves no NUL in any text field, so the store must stop at each field's size instead of
  // searching for an end.
  std::memset(&full, 'K', sizeof full);
  // Set after the memset, which has overwritten the state as well.
  full.requested_state = 3;
  ASSERT_EQ(db_set_req_state_change(h.get(), &full), 0);
  EXPECT_EQ(db_get_req_state_change(h.get(), &full), 0);
  EXPECT_EQ(full.requested_state, 3);
}

}  // namespace
}  // namespace smashstore_test
