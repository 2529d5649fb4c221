// CIM_IndicationFilter through the object manager: the default server's
// PEF and CIM-XML filters, creating, changing and deleting both kinds (and
// what the simulated BMC's PEF table then holds), refused creates that
// change nothing, and failures of the BMC.

#include <cstring>

#include "IndicationsRoot.h"

namespace {

using indtest::IndicationsRoot;

// Two kinds of filter share one class: IPMIPEF names stand for entries of the BMC's PEF table,
// CIMXML names for rows of the store. The tests send requests through the fixture's helpers and
// then look behind them, reading the raw PEF entries as well as the enumerated filters. A name
// such as IndicationFilter:IPMIPEF-2-10 carries the alert policy number, 2, and then the entry
// number, 10. Refusals and BMC failures are checked by comparing the state before and after, and
// an injected fault is cleared before the state is read back.
constexpr const char *kFilter = "CIM_IndicationFilter";
// On its own this is a complete query without conditions; the tests append a where clause to it.
const std::string kSelect = "select * from CIM_AlertIndication";

class Filters : public IndicationsRoot {
 protected:
  // Reads the whole table, disabled entries included, which an enumeration of filters does not
  // show. The vector gets its full size first because the library writes through the raw pointer.
  std::vector<PefFilterEntry_T> pef_table() {
    std::vector<PefFilterEntry_T> table(LIBIPMI_PEF_TABLE_SIZE);
    uint8_t count = 0;
    with_bmc(
        [&](IPMISession *s) { EXPECT_EQ(LIBIPMI_HL_GetPEFTable(s, table.data(), &count, 30), 0); });
    EXPECT_EQ(count, LIBIPMI_PEF_TABLE_SIZE);
    return table;
  }
  // Compares every byte of the entries, so a change in a field that no test names is found too.
  // The sizes are compared first, or memcmp could read past the shorter vector.
  static bool same(const std::vector<PefFilterEntry_T> &a, const std::vector<PefFilterEntry_T> &b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(PefFilterEntry_T)) == 0;
  }
};

TEST_F(Filters, DefaultServer) {
  EXPECT_EQ(listed(kFilter), (std::vector<std::string>{
                                 "IndicationFilter:IPMIPEF-1-1", "IndicationFilter:IPMIPEF-1-2",
                                 "IndicationFilter:IPMIPEF-1-3", "IndicationFilter:IPMIPEF-2-4",
                                 "IndicationFilter:IPMIPEF-2-5", "IndicationFilter:IPMIPEF-1-6",
                                 "IndicationFilter:IPMIPEF-1-7", "IndicationFilter:IPMIPEF-3-8",
                                 "IndicationFilter:IPMIPEF-3-9", "IndicationFilter:CIMXML-1",
                                 "IndicationFilter:CIMXML-2"}))
      << "enabled PEF entries only, then the store's rows";
  // However many filters are returned, the end of the enumeration is signalled once.
  EXPECT_EQ(out_.done_count(), 1);
  const CMPIInstance *critical = named(kFilter, "IndicationFilter:IPMIPEF-1-1");
  ASSERT_NE(critical, nullptr);
  EXPECT_EQ(prop(critical, "Query"), kSelect + " where PerceivedSeverity=6");
  EXPECT_EQ(prop(critical, "SourceNamespace"), "root/interop");
  EXPECT_EQ(prop(critical, "QueryLanguage"), "WQL");
  EXPECT_EQ(prop(critical, "SystemName"), system_name_);
  EXPECT_TRUE(CMGetProperty(critical, "IndividualSubscriptionSupported", nullptr).value.boolean);
  // The managed element is the sensor type and the sensor number, each as two hexadecimal digits.
  EXPECT_EQ(prop(named(kFilter, "IndicationFilter:IPMIPEF-1-2"), "Query"),
            kSelect + " where PerceivedSeverity=3 and AlertingManagedElement=01:01");
  EXPECT_EQ(prop(named(kFilter, "IndicationFilter:IPMIPEF-2-4"), "Query"),
            kSelect + " where PerceivedSeverity=6 and AlertingManagedElement=02:ff");

  om::Status st;
  // The names operation must agree with the enumeration: nine PEF filters and two from the store.
  EXPECT_EQ(names(kFilter, &st).size(), 11u);
  EXPECT_TRUE(st.ok());
  const CMPIInstance *got = get(path(kFilter, "IndicationFilter:CIMXML-2"), &st);
  ASSERT_NE(got, nullptr) << st.message;
  EXPECT_EQ(prop(got, "Query"),
            kSelect + " where PerceivedSeverity=3 and AlertingManagedElement=01:01");
  get(path(kFilter, "IndicationFilter:IPMIPEF-1-10"), &st);
  EXPECT_EQ(st.message, "Failed to Get Instance") << "a disabled entry is no filter";
}

TEST_F(Filters, PefFilterLifecycle) {
  // Kept to show which bits and bytes of the disabled entry a create carries over.
  PefFilterEntry_T before = pef_entry(10);  // disabled, with generator and trigger bytes
  std::string created;
  om::Status st =
      create(kFilter, "X:IPMIPEF-02-10",
             {{"Query", kSelect + " where PerceivedSeverity=7 and AlertingManagedElement=02:03"}},
             &created);
  ASSERT_TRUE(st.ok()) << st.message;
  // The prefix "X" and the padded "02" are accepted, but the returned name is built anew from the
  // parsed numbers, policy 2 and entry 10.
  EXPECT_EQ(created, "IndicationFilter:IPMIPEF-2-10") << "the path it is enumerated under";
  PefFilterEntry_T e = pef_entry(10);
  // The create sets the enable bit 0x80 and the alert action bit 0x01 by OR, so the other bits of
  // the disabled entry stay as they were.
  EXPECT_EQ(e.FilterConfig, before.FilterConfig | 0x80);
  EXPECT_EQ(e.EvtFilterAction, before.EvtFilterAction | 0x01);
  EXPECT_EQ(e.AlertPolicyNum, 2);
  // PerceivedSeverity=7 in the query becomes 0x20 in the entry; the two use different codes for
  // severity.
  EXPECT_EQ(e.EventSeverity, 0x20);
  EXPECT_EQ(e.SensorType, 0x02);
  EXPECT_EQ(e.SensorNum, 0x03);
  // A query cannot express the generator, trigger and event data fields, so the create must leave
  // them alone.
  EXPECT_EQ(e.GenIDByte1, before.GenIDByte1);
  EXPECT_EQ(e.EventTrigger, before.EventTrigger);
  EXPECT_EQ(e.EventData1OffsetMask, before.EventData1OffsetMask);

  // A modify changes the query's fields only.
  ASSERT_TRUE(
      modify(kFilter, created, {{"Query", kSelect + " where AlertingManagedElement=04:0e"}}).ok());
  PefFilterEntry_T changed = pef_entry(10);
  // The new query has no severity condition, so the earlier 0x20 is reset to 0 and not kept.
  EXPECT_EQ(changed.EventSeverity, 0);
  EXPECT_EQ(changed.SensorType, 0x04);
  // "0e" is read as hexadecimal, giving 14.
  EXPECT_EQ(changed.SensorNum, 0x0E);
  EXPECT_EQ(changed.FilterConfig, e.FilterConfig);
  EXPECT_EQ(changed.AlertPolicyNum, 2);
  EXPECT_EQ(prop(named(kFilter, created), "Query"),
            kSelect + " where AlertingManagedElement=04:0e");

  // A delete clears the whole entry; a new create starts from zeros.
  ASSERT_TRUE(remove(kFilter, created).ok());
  PefFilterEntry_T cleared = pef_entry(10), zero{};
  EXPECT_EQ(std::memcmp(&cleared, &zero, sizeof zero), 0);
  EXPECT_EQ(named(kFilter, created), nullptr);
  ASSERT_TRUE(create(kFilter, created, {{"Query", kSelect}}).ok());
  PefFilterEntry_T again = pef_entry(10);
  // Exactly 0x80 here, with no OR of old bits: the delete left nothing to carry over. The same
  // holds for the trigger byte, which the first create had preserved.
  EXPECT_EQ(again.FilterConfig, 0x80);
  EXPECT_EQ(again.EventTrigger, 0);
  EXPECT_EQ(prop(named(kFilter, created), "Query"), kSelect);
}

TEST_F(Filters, CimxmlFilterLifecycle) {
  // 33 characters of select, 300 spaces and a 26-character condition make 359, past 255 but within
  // the 511 allowed. The spaces must come back too, so the text is stored as given.
  std::string query = kSelect + std::string(300, ' ') + " where PerceivedSeverity=2";
  std::string created;
  ASSERT_TRUE(create(kFilter, "IndicationFilter:CIMXML-7", {{"Query", query}}, &created).ok());
  EXPECT_EQ(created, "IndicationFilter:CIMXML-7");
  EXPECT_EQ(prop(named(kFilter, created), "Query"), query) << "shown whole, past 255 characters";
  ASSERT_TRUE(modify(kFilter, created, {{"Query", kSelect}}).ok());
  EXPECT_EQ(prop(named(kFilter, created), "Query"), kSelect);
  ASSERT_TRUE(remove(kFilter, created).ok());
  EXPECT_EQ(named(kFilter, created), nullptr);
  // The second delete must report the missing filter and not succeed silently.
  om::Status st = remove(kFilter, created);
  EXPECT_EQ(st.message, "DeleteInstance Failed - Given instance does not exist \n");
}

TEST_F(Filters, RefusedCreatesChangeNothing) {
  // A valid query of 59 characters, so that rows using it fail for their name. The last row pads
  // it with 500 spaces to 559, over the limit of 511.
  const std::string good = kSelect + " where PerceivedSeverity=3";
  const struct {
    std::string name, query;
    CMPIrc rc;
    const char *message;
  } cases[] = {
      {"IndicationFilter:IPMIPEF-1-41", good, CMPI_RC_ERR_FAILED,
       "CreateInstance Failed - Max Filter limit exceeded \n"},
      {"IndicationFilter:IPMIPEF-1-0", good, CMPI_RC_ERR_FAILED, "CreateInstance Failed \n"},
      {"IndicationFilter:IPMIPEF-1--3", good, CMPI_RC_ERR_FAILED, "CreateInstance Failed \n"},
      {"IndicationFilter:IPMIPEF-1-1", good, CMPI_RC_ERR_FAILED,
       "CreateInstance Failed - Filter already exists and active \n"},
      {"IndicationFilter:IPMIPEF-0-12", good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid alert policy number in property \"Name\" - valid 1 to 15\n"},
      {"IndicationFilter:IPMIPEF-300-12", good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid alert policy number in property \"Name\" - valid 1 to 15\n"},
      {"IndicationFilter:IPMIPEF-12", good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid format for property \"Name\"\n"},
      {"IndicationFilter:CIMXML", good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid format for property \"Name\"\n"},
      {"IndicationFilter", good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid format for property \"Name\"\n"},
      {":CIMXML-3", good, CMPI_RC_ERR_INVALID_PARAMETER, "Invalid format for property \"Name\"\n"},
      {"IndicationFilter:CIMXML-" + std::string(250, '9'), good, CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid format for property \"Name\"\n"},
      {"IndicationFilter:OTHER-1", good, CMPI_RC_ERR_FAILED, "CreateInstance Failed \n"},
      {"IndicationFilter:IPMIPEF-1-12", kSelect + " where PerceivedSeverity=9", CMPI_RC_ERR_FAILED,
       "CQL QueryCompilation Error - Check syntax / filter properties NOTE : Only "
       "(AlertingManagedElement & PerceivedSeverity) supported\n"},
      {"IndicationFilter:CIMXML-9", kSelect + " where Name=3", CMPI_RC_ERR_FAILED,
       "CQL QueryCompilation Error - Check syntax / filter properties NOTE : Only "
       "(AlertingManagedElement & PerceivedSeverity) supported\n"},
      {"IndicationFilter:CIMXML-1", good, CMPI_RC_ERR_FAILED, "Filter already exists and active\n"},
      {"IndicationFilter:CIMXML-9", good + std::string(500, ' '), CMPI_RC_ERR_INVALID_PARAMETER,
       "Query longer than 511 characters\n"},
  };
  // Both snapshots must be taken before the first attempt, since they are what the end of the test
  // compares with.
  std::vector<PefFilterEntry_T> table = pef_table();
  std::vector<std::string> filters = listed(kFilter);
  for (const auto &c : cases) {
    om::Status st = create(kFilter, c.name, {{"Query", c.query}});
    // Malformed names, policy numbers outside 1 to 15 and overlong queries give INVALID_PARAMETER;
    // the other refusals give FAILED.
    EXPECT_EQ(st.rc, c.rc) << c.name;
    // Messages are compared whole, including the trailing space or newline. The two kinds word a
    // duplicate differently.
    EXPECT_EQ(st.message, c.message) << c.name;
  }
  // The raw table also reveals a write to an entry that stayed disabled, which the list of filters
  // would hide.
  EXPECT_TRUE(same(pef_table(), table));
  EXPECT_EQ(listed(kFilter), filters);
  // The refused duplicate asked for severity 3, so the 6 still found here shows it did not
  // overwrite the row.
  EXPECT_EQ(prop(named(kFilter, "IndicationFilter:CIMXML-1"), "Query"),
            kSelect + " where PerceivedSeverity=6");
}

TEST_F(Filters, CreateChecksPathAndInstance) {
  const std::string good = kSelect + " where PerceivedSeverity=3";
  // The path names one filter, the instance another.
  om::Status st = manager_->create_instance(
      nullptr, path(kFilter, "IndicationFilter:IPMIPEF-1-12"),
      instance(kFilter, {{"Name", "IndicationFilter:IPMIPEF-1-13"}, {"Query", good}}), out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(st.message,
            "Invalid key properties : 'Name' of the object path differs from the new instance's "
            "Name");
  // The instance has a Name but no Query.
  st = manager_->create_instance(nullptr, path(kFilter, "IndicationFilter:CIMXML-5"),
                                 instance(kFilter, {{"Name", "IndicationFilter:CIMXML-5"}}), out_);
  EXPECT_EQ(st.message, "Required Query property");
  // The path does hold the Name, but it is not used to fill in the one missing from the instance.
  st = manager_->create_instance(nullptr, path(kFilter, "IndicationFilter:CIMXML-5"),
                                 instance(kFilter, {{"Query", good}}), out_);
  EXPECT_EQ(st.message, "Required Name property");
  CMPIObjectPath *foreign = path(kFilter, "IndicationFilter:CIMXML-5");
  // Replaces the SystemName already in the path; Name and the instance stay valid, so the foreign
  // system is the only fault.
  CMAddKey(foreign, "SystemName", "another system", CMPI_chars);
  st = manager_->create_instance(
      nullptr, foreign, instance(kFilter, {{"Name", "IndicationFilter:CIMXML-5"}, {"Query", good}}),
      out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(st.message,
            "Invalid key properties : Only 'Name' prop is variable, refer other instances of IF");
  EXPECT_EQ(named(kFilter, "IndicationFilter:CIMXML-5"), nullptr);
}

TEST_F(Filters, ModifyAndDeleteRefusals) {
  // The row is put straight into the store because a create refuses names of the OTHER kind.
  add_store_rows({{"indication_filter_cimxml",
                   {{{"name", "IndicationFilter:OTHER-1"},
                     {"query", kSelect},
                     {"sensor_number", 255},
                     {"sensor_type", 255},
                     {"event_severity", 0}}}}});
  om::Status st = modify(kFilter, "IndicationFilter:OTHER-1", {{"Query", kSelect}});
  EXPECT_EQ(st.message, "ModifyInstance Failed \n") << "a kind this class does not keep";
  st = remove(kFilter, "IndicationFilter:OTHER-1");
  EXPECT_EQ(st.message, "Delete Instance Failed \n");
  EXPECT_NE(named(kFilter, "IndicationFilter:OTHER-1"), nullptr);

  // Entry 12 is within the table but not an active filter; a modify must not bring it to life.
  st = modify(kFilter, "IndicationFilter:IPMIPEF-1-12", {{"Query", kSelect}});
  EXPECT_EQ(st.message, "ModifyInstance Failed - Given instance does not exist \n");
  // The filter exists, but a modify without a Query has nothing to set and is refused.
  st = modify(kFilter, "IndicationFilter:IPMIPEF-1-1", {});
  EXPECT_EQ(st.message, "Required Query property");
  PefFilterEntry_T before = pef_entry(1);
  // "where x" does not compile, and the entry compared below must be untouched, so the refusal has
  // to come before any write.
  st = modify(kFilter, "IndicationFilter:IPMIPEF-1-1", {{"Query", kSelect + " where x"}});
  EXPECT_EQ(st.message,
            "CQL QueryCompilation Error - Check syntax / filter properties NOTE : Only "
            "(AlertingManagedElement & PerceivedSeverity) supported\n");
  PefFilterEntry_T after = pef_entry(1);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Name is the only key added and names an existing filter. The delete must still refuse, as it
  // needs the complete set of keys.
  CMPIObjectPath *short_path = class_path(kFilter);
  CMAddKey(short_path, "Name", "IndicationFilter:IPMIPEF-1-1", CMPI_chars);
  EXPECT_EQ(manager_->delete_instance(nullptr, short_path, out_).message, "Key Properties missing");
}

TEST_F(Filters, BmcFailures) {
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_GetPEFTable", bmcsim::FaultMode::kCompletionCode, 0xC3}));
  om::Status st;
  // The two CIM-XML filters are in the store and not in the PEF table, yet they are not returned
  // alone: a failed table read fails the whole enumeration.
  EXPECT_TRUE(enumerate(kFilter, &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance") << "no partial list";
  // The name and query are valid, so the failure comes from the BMC fault.
  st = create(kFilter, "IndicationFilter:IPMIPEF-1-12", {{"Query", kSelect}});
  EXPECT_EQ(st.message, "CreateInstance Failed \n");
  ASSERT_TRUE(bmcsim::clear_faults());

  // Now the table can be read and only writing an entry fails, which takes the create past its
  // checks to the write.
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_SetPEFEntry", bmcsim::FaultMode::kFail, -1}));
  st = create(kFilter, "IndicationFilter:IPMIPEF-1-12", {{"Query", kSelect}});
  EXPECT_EQ(st.message, "CreateInstance Failed \n");
  // Deleting a PEF filter clears its entry, which is also a write, so the same fault stops it.
  st = remove(kFilter, "IndicationFilter:IPMIPEF-1-1");
  EXPECT_EQ(st.message, "Delete Instance Failed \n");
  // Cleared before the entries are read back, so that the checks below see the real table.
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_EQ(pef_entry(12).FilterConfig, 0);
  EXPECT_NE(named(kFilter, "IndicationFilter:IPMIPEF-1-1"), nullptr);
}

}  // namespace
