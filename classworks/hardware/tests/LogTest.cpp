// The SEL record log through the object manager: the default server's
// entries and log, entries of every record shape and time stamp, the
// abridged answer of a large SEL, gets by keys that are not record IDs, the
// log's counts and policy, ClearLog with each way it can end, and the SEL
// time stamp conversion in zones with and without daylight saving.

#include <ctime>
#include <filesystem>
#include <functional>

#include "HardwareRoot.h"
#include "LogRecords.h"
#include "libbmccmd.h"

namespace {

using hwtest::HardwareRoot;
using nlohmann::json;

// A process-wide time zone for one test, restored afterwards.
class Zone {
 public:
  // Not explicit about nesting, but each Zone puts back exactly what it found, so one built inside
  // a loop is undone before the next pass builds its own.
  explicit Zone(const char *tz) {
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    // The text is copied before set() runs, because a later setenv may change or invalidate the
    // storage that getenv returned.
    if (old) old_ = old;
    set(tz);
  }
  ~Zone() {
    if (had_)
      set(old_.c_str());
    else {
      // An unset TZ means the system's default zone while an empty one means UTC, so a variable
      // that was absent has to be removed again and not set to "".
      unsetenv("TZ");
      tzset();
    }
  }
  static void set(const char *tz) {
    // The 1 overwrites an existing value. The tzset that follows makes the C library take up the
    // new zone at once, since not every conversion function rereads TZ by itself.
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Fixture whose helpers go two ways: most ask the object manager as a client would, while sel_size
// reads the simulated BMC directly, so a test can compare what is answered with what the SEL
// really holds.
class SelLog : public HardwareRoot {
 protected:
  // A SEL of n system events.
  static json events(int n) {
    json entries = json::array();
    // Time stamps are one second apart from 1717236000, which is 2024-06-01 10:00:00 UTC. Record
    // IDs are not given here.
    for (int i = 0; i < n; ++i)
      entries.push_back({{"timestamp", 1717236000 + i},
                         {"sensor_type", "temperature"},
                         {"sensor_number", 1},
                         {"event_type", "0x01"},
                         {"data", {"0x57", "0x5A", "0x55"}}});
    return entries;
  }

  // The ID is taken as text and not as a number, so that a test can ask for keys such as "07" or
  // "7abc" that no number would produce.
  CMPIObjectPath *entry_path(const char *id) {
    CMPIObjectPath *p = path("CIM_LogEntry");
    CMAddKey(p, "InstanceID", id, CMPI_chars);
    return p;
  }
  // The 32 is fixed here, so this path fits only a store whose controller is 32. The test that
  // renames the controller to 7 does not use it.
  CMPIObjectPath *log_path() {
    CMPIObjectPath *p = path("CIM_RecordLog");
    CMAddKey(p, "InstanceID", "IPMI:IPMI Controller 32 SEL Log", CMPI_chars);
    return p;
  }
  // Yields "" both for a property that is absent and for one that is null or of another type. A
  // test that must tell these apart also calls has().
  static std::string datetime(const CMPIInstance *i, const char *name) {
    CMPIData d = CMGetProperty(i, name, nullptr);
    if (d.type != CMPI_dateTime || !d.value.dateTime) return "";
    return CMGetCharPtr(CMGetStringFormat(d.value.dateTime, nullptr));
  }
  // Reads the union member without looking at type or state, so the caller must name a property
  // that really is a uint64. The same holds for u16 and its type.
  static long long u64(const CMPIInstance *i, const char *name) {
    return static_cast<long long>(CMGetProperty(i, name, nullptr).value.uint64);
  }
  static long long u16(const CMPIInstance *i, const char *name) {
    return CMGetProperty(i, name, nullptr).value.uint16;
  }

  // The -1 in return_value stands until the method returns a value, so it separates "nothing was
  // returned" from a returned 0.
  struct Outcome {
    om::Status status;
    long long return_value = -1;
    std::string job;  // the "Job" reference's InstanceID, "" for none
    int done = 0;
  };
  Outcome clear_log(const char *method = "ClearLog") {
    Outcome o;
    // out_ is shared with the other calls of the fixture. Without the clear, data()[0] and
    // done_count() could still describe an earlier operation.
    out_.clear();
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    o.status = manager_->invoke_method(nullptr, log_path(), method, in, out, out_);
    if (!out_.data().empty()) o.return_value = out_.data()[0].value.uint32;
    o.done = out_.done_count();
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData job = CMGetArg(out, "Job", &rc);
    // A "Job" argument is optional in the answer. CMGetArg reports its absence through rc, and
    // only a found, non-null reference is asked for its key.
    if (rc.rc == CMPI_RC_OK && job.value.ref) o.job = key(job.value.ref, "InstanceID");
    return o;
  }
  // Looks the job up through the object manager by the ID that clear_log returned. A job that
  // cannot be found gives -1, which differs from each state the tests expect.
  long long job_state(const std::string &id) {
    CMPIObjectPath *p = path("CIM_ConcreteJob");
    CMAddKey(p, "InstanceID", id.c_str(), CMPI_chars);
    om::Status st;
    const CMPIInstance *job = get(p, &st);
    return job ? u16(job, "JobState") : -1;
  }
  static std::size_t sel_size() {
    std::vector<bmcsim::SelEntryBytes> sel;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(bmcsim::read_sel(&sel));
    return sel.size();
  }
};

TEST_F(SelLog, EntriesOfTheDefaultSel) {
  // Time stamps are converted in the zone of the process, so the expected "+000" dates hold only
  // with the zone pinned to UTC.
  Zone utc("UTC0");
  om::Status st;
  auto entries = enumerate("CIM_LogEntry", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(SELCount, 20);
  // Vector positions start at 0 and record IDs at 1, so position 6 is record 7.
  const CMPIInstance *warm = entries[6];  // CPU0 Temp above its upper non-critical threshold
  EXPECT_EQ(prop(warm, "InstanceID"), "7");
  EXPECT_EQ(prop(warm, "RecordID"), "7");
  EXPECT_EQ(prop(warm, "LogInstanceID"), "IPMI:IPMI Controller 32 SEL Log");
  EXPECT_EQ(prop(warm, "LogName"), "IPMI SEL");
  EXPECT_EQ(prop(warm, "ElementName"), "Vorn - Log 7");
  EXPECT_EQ(datetime(warm, "CreationTimeStamp"), "20240601100000.000000+000");
  EXPECT_EQ(prop(warm, "RecordFormat"), RecordFormat[0]);
  // Reading the text: sensor 1 and generator bytes 0 and 32 give "1.0.32", then come record 7,
  // type 2, the time stamp, and the generator bytes again run together as "32" and "0". Near the
  // end are "true" for an assertion, event type 1, and the data bytes 0x57, 0x5A, 0x55 as 87, 90,
  // 85.
  EXPECT_EQ(prop(warm, "RecordData"), "*1.0.32*7 2*1717236000*320*4*1*1*true*1*87*90*85*");
  // The type byte is printed whole: 129 is 0x81, event type 1 with the top bit set, and that bit
  // is what turns the field before it into "false".
  EXPECT_EQ(prop(entries[7], "RecordData"), "*1.0.32*8 2*1717236300*320*4*1*1*false*129*87*80*85*");
  EXPECT_EQ(prop(entries[4], "RecordData"),
            "*116.0.1*5 2*1716887020*10*4*29*116*true*111*0*255*255*")
      << "an event of the host's BIOS";

  // The "this->" is needed, since the new local variable already hides the member function of the
  // same name inside its own initializer.
  auto names = this->names("CIM_LogEntry", &st);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(key(names[19], "InstanceID"), "20");

  // The log grows with the BMC's SEL.
  int added = 0;
  ASSERT_TRUE(bmcsim::add_sel_event(R"({"sensor_type": "fan", "sensor_number": 14,
      "event_type": "0x01", "data": ["0x52", "0x0E", "0x0F"]})",
                                    &added));
  // The list is fetched anew, so this checks that the provider reads the SEL for each enumeration
  // and does not answer from the first one. The simulator reports the new record's ID in added.
  entries = enumerate("CIM_LogEntry", &st);
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(prop(entries[20], "InstanceID"), std::to_string(added));
  EXPECT_EQ(prop(entries[20], "RecordData").substr(0, 12), "*14.0.32*21 ");
}

// The key must be the exact decimal form of an existing ID. A lenient parse would take "7abc",
// "07", " 7" and "+7" all for record 7, and the twenty nines lie beyond 64 bits, so they must
// neither wrap nor be clamped to a real record. "21" is one past the last default record.
TEST_F(SelLog, GetTakesOnlyWholeRecordIds) {
  const struct {
    const char *key;
    bool found;
  } cases[] = {{"7", true},
               {"20", true},
               {"7abc", false},
               {"07", false},
               {" 7", false},
               {"+7", false},
               {"-7", false},
               {"21", false},
               {"0", false},
               {"", false},
               {"99999999999999999999", false}};
  for (const auto &c : cases) {
    om::Status st;
    const CMPIInstance *got = get(entry_path(c.key), &st);
    EXPECT_EQ(got != nullptr, c.found) << "'" << c.key << "'";
    if (got) {
      EXPECT_EQ(prop(got, "InstanceID"), c.key);
    } else {
      EXPECT_EQ(st.message, "Failed to Get Instance") << c.key;
    }
  }
}

// Entries of every shape: OEM records, unknown types and reserved bits,
// and time stamps without a known date.
TEST_F(SelLog, EntriesOfEveryShape) {
  Zone utc("UTC0");
  reseed_bmc([](json &bmc) {
    // The time stamps sit on both sides of two borders. Up to 0x20000000 IPMI counts seconds from
    // the start of the SEL, so no date is known, and 0xFFFFFFFF means unspecified; 0x20000001 and
    // 4294967294 are the first and last that give a date. Record type 0xC5 is an OEM record with a
    // time stamp, 0xE0 one without.
    bmc["sel"]["entries"] = {
        {{"timestamp", 0},
         {"sensor_type", 200},
         {"sensor_number", 255},
         {"event_type", "0x7F"},
         {"direction", "deassertion"},
         {"generator_id", "0xFFFF"},
         {"data", {255, 255, 255}}},
        {{"timestamp", 0x20000000}, {"sensor_number", 1}},
        {{"timestamp", 0x20000001}, {"sensor_number", 1}},
        {{"timestamp", 4294967294LL}, {"sensor_number", 1}},
        {{"timestamp", 4294967295LL}, {"sensor_number", 1}},
        {{"timestamp", 1717236000}, {"record_type", "0xC5"}},
        {{"timestamp", 1717236000}, {"record_type", "0xE0"}},
    };
  });
  om::Status st;
  auto entries = enumerate("CIM_LogEntry", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(entries.size(), 7u);
  // Deassertion sets bit 7 on event type 0x7F, so the byte becomes 0xFF and prints as 255, after
  // "false". The generator ID 0xFFFF prints as two bytes, joined as "255255".
  EXPECT_EQ(prop(entries[0], "RecordData"),
            "*255.255.255*1 2*0*255255*4*200*255*false*255*255*255*255*");
  const char *dates[] = {"",
                         "",
                         "19870105184833.000000+000",
                         "21060207062814.000000+000",
                         "",
                         "20240601100000.000000+000",
                         ""};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(datetime(entries[i], "CreationTimeStamp"), dates[i]);
    // datetime() cannot tell a null property from an absent one, so this line demands that an
    // entry without a known date leaves the property out altogether.
    EXPECT_EQ(has(entries[i], "CreationTimeStamp"), dates[i][0] != '\0');
  }
  // The 22 characters end just after the time stamp. Read as a signed 32-bit number, 4294967294
  // would print as -2.
  EXPECT_EQ(prop(entries[3], "RecordData").substr(0, 22), "*1.0.32*4 2*4294967294") << "unsigned";
  EXPECT_EQ(prop(entries[5], "RecordFormat"), RecordFormat[1]);
  EXPECT_FALSE(has(entries[5], "RecordData"));
  EXPECT_EQ(prop(entries[6], "RecordFormat"), RecordFormat[2]);
  EXPECT_FALSE(has(entries[6], "RecordData"));

  // The exported texts of one entry.
  sel_record row{};
  // Fields not set here stay zero, which is why the expected text below has zeros for the sensor
  // type and the three data bytes. Sensor 3 with generator bytes 0x20 and 0 gives "3.0.32".
  row.record_id = 9;
  row.record_type = 2;
  row.timestamp = 1717236000;
  row.generator_id[0] = 0x20;
  row.sensor_number = 3;
  row.event_dir_type = 0x81;
  LogEntryTexts texts{};
  PH_Fill_LogEntry(&texts, &row);
  EXPECT_STREQ(texts.InstanceID, "9");
  EXPECT_STREQ(texts.LogInstanceID, "IPMI:IPMI Controller 32 SEL Log");
  EXPECT_STREQ(texts.LogName, "IPMI SEL");
  EXPECT_STREQ(texts.ElementName, "Vorn - Log 9");
  EXPECT_EQ(texts.TimeStamp, 1717236000);
  EXPECT_EQ(texts.RecordFormat, RecordFormat[0]);
  EXPECT_STREQ(texts.RecordData, "*3.0.32*9 2*1717236000*320*0*0*3*false*129*0*0*0*");
  // PH_Fill_LogEntry hands these five texts to the caller, who frees them. RecordFormat is left
  // out of the loop because it is the shared table's entry, not a copy.
  for (char *t :
       {texts.LogInstanceID, texts.LogName, texts.InstanceID, texts.RecordData, texts.ElementName})
    std::free(t);

  // An empty SEL, and one that cannot be read.
  reseed_bmc([](json &bmc) { bmc["sel"]["entries"] = json::array(); });
  EXPECT_TRUE(enumerate("CIM_LogEntry", &st).empty());
  EXPECT_TRUE(st.ok());
  // Without its state file the simulated BMC's SEL cannot be read. The answer holds no instances,
  // as for an empty SEL, so only the status tells the two apart.
  std::filesystem::remove(bmcsim::state_path());
  EXPECT_TRUE(enumerate("CIM_LogEntry", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_TRUE(names("CIM_LogEntry", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
}

// More than 1000 entries leave RecordFormat and RecordData out of an
// enumeration, never out of a get, whatever was enumerated before.
TEST_F(SelLog, LargeSelsAreAbridged) {
  // 1000 is the last count answered in full and 1001 the first that is abridged.
  for (int n : {1000, 1001}) {
    SCOPED_TRACE(n);
    reseed_bmc([n](json &bmc) {
      // The default SEL holds 512 records, so its capacity has to be raised before this many
      // events fit.
      bmc["sel"]["max_entries"] = 2000;
      bmc["sel"]["entries"] = events(n);
    });
    om::Status st;
    auto entries = enumerate("CIM_LogEntry", &st);
    ASSERT_TRUE(st.ok()) << st.message;
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(SELCount, n);
    const bool full = n <= 1000;
    // Both ends are checked, because the choice must hold for the whole enumeration and not start
    // at the 1001st entry.
    for (const CMPIInstance *e : {entries.front(), entries.back()}) {
      EXPECT_EQ(has(e, "RecordFormat"), full);
      EXPECT_EQ(has(e, "RecordData"), full);
      EXPECT_TRUE(has(e, "ElementName"));
    }
    // SELCount still stands at 1001 from the enumeration in the second pass, and the get must not
    // let that drop the two properties.
    const CMPIInstance *got = get(entry_path("5"), &st);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(has(got, "RecordFormat"));
    EXPECT_TRUE(has(got, "RecordData"));
  }
}

TEST_F(SelLog, LogCountsAndPolicy) {
  om::Status st;
  auto logs = enumerate("CIM_RecordLog", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(logs.size(), 1u);
  const CMPIInstance *log = logs[0];
  EXPECT_EQ(prop(log, "InstanceID"), "IPMI:IPMI Controller 32 SEL Log");
  EXPECT_EQ(u64(log, "MaxNumberOfRecords"), 512);
  EXPECT_EQ(u64(log, "CurrentNumberOfRecords"), 20);
  EXPECT_EQ(u16(log, "HealthState"), 5);
  EXPECT_EQ(u16(log, "RequestedState"), 12);
  EXPECT_EQ(u16(log, "EnabledState"), 2);
  EXPECT_EQ(u16(log, "LogState"), 2);
  EXPECT_EQ(u16(log, "OverwritePolicy"), 2);
  EXPECT_EQ(prop(log, "ElementName"), "IPMI SEL");
  EXPECT_EQ(ints(log, "OperationalStatus"), std::vector<long long>{2});
  ASSERT_NE(get(log_path(), &st), nullptr) << st.message;

  // A linear SEL, full and not.
  for (int n : {512, 100}) {
    reseed_bmc([n](json &bmc) {
      bmc["sel"]["policy"] = "linear";
      bmc["sel"]["entries"] = events(n);
    });
    log = enumerate("CIM_RecordLog", &st)[0];
    EXPECT_EQ(u16(log, "OverwritePolicy"), 7) << n;
    EXPECT_EQ(u16(log, "LogState"), 4) << n;
    EXPECT_EQ(u16(log, "EnabledState"), n == 512 ? 6 : 2) << n;
  }

  // Failing SEL hooks leave the rest at zero; ElementName, when asked for,
  // is published empty.
  fail("LIBIPMI_HL_ZOQGetSELPolicy", bmcsim::FaultMode::kCompletionCode, 0xC1);
  log = enumerate("CIM_RecordLog", &st)[0];
  // The 100 events are those of the last loop pass. The count still arrives although the policy
  // query fails.
  EXPECT_EQ(u64(log, "CurrentNumberOfRecords"), 100);
  EXPECT_EQ(u16(log, "OverwritePolicy"), 0);
  EXPECT_EQ(u16(log, "EnabledState"), 0);
  EXPECT_FALSE(has(log, "OperationalStatus"));
  fail("LIBIPMI_HL_GetNumOfSELEntries", bmcsim::FaultMode::kFail, -1);
  const char *wanted[] = {"ElementName", "MaxNumberOfRecords", nullptr};
  log = enumerate("CIM_RecordLog", &st, wanted)[0];
  EXPECT_TRUE(has(log, "ElementName"));
  // The text alone proves little, so the has() above it shows that the property is really
  // published and not just missing.
  EXPECT_EQ(prop(log, "ElementName"), "");
  EXPECT_EQ(u64(log, "MaxNumberOfRecords"), 0);
}

// The log and its entries name the BMC they are on.
TEST_F(SelLog, EntriesNameTheLogOfThisBmc) {
  json store = hwtest::read_json(hwtest::fixtures() + "/store.json");
  for (const char *described_beside : {"sensors", "fru"}) store.erase(described_beside);
  // This identifier is the only source of the 7 expected in the log's InstanceID and in each
  // entry's LogInstanceID below.
  store["main"]["device"][0]["identifier"] = "7";
  const std::string file = (root_.path() / "store-bmc-7.json").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before seed() reads it.
  std::ofstream(file) << store.dump();
  ASSERT_EQ(smashstore::seed(file), "");
  om::Status st;
  auto logs = enumerate("CIM_RecordLog", &st);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(prop(logs[0], "InstanceID"), "IPMI:IPMI Controller 7 SEL Log");
  for (const CMPIInstance *e : enumerate("CIM_LogEntry", &st))
    EXPECT_EQ(prop(e, "LogInstanceID"), "IPMI:IPMI Controller 7 SEL Log");
  const CMPIInstance *got = get(entry_path("1"), &st);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(prop(got, "LogInstanceID"), "IPMI:IPMI Controller 7 SEL Log");
}

TEST_F(SelLog, ClearLogEmptiesTheSelUnderAJob) {
  // Lower case on purpose: method names match without regard to case, yet the job is still named
  // "ClearLog". The longer "ClearLogs" further down must not match.
  Outcome o = clear_log("clearlog");
  ASSERT_TRUE(o.status.ok()) << o.status.message;
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(o.done, 1);
  ASSERT_NE(o.job, "");
  EXPECT_EQ(o.job.substr(0, o.job.rfind(':')), "ClearLog") << "the job's name";
  // The state is already 7, completed, when the call returns, so the test needs no waiting or
  // polling.
  EXPECT_EQ(job_state(o.job), 7);
  EXPECT_EQ(sel_size(), 0u);
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_LogEntry", &st).empty());
  EXPECT_EQ(u64(enumerate("CIM_RecordLog", &st)[0], "CurrentNumberOfRecords"), 0);

  o = clear_log("ClearLogs");
  EXPECT_EQ(o.status.rc, CMPI_RC_ERR_METHOD_NOT_FOUND);
  EXPECT_EQ(o.status.message, "No such method available");
  CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
  om::Status bad =
      manager_->invoke_method(nullptr, path("CIM_RecordLog"), "ClearLog", in, nullptr, out_);
  EXPECT_EQ(bad.message, "ObjectPath is not valid");
}

// Every way a clear can fail is answered as a failure, the result closed.
TEST_F(SelLog, ClearLogFailuresAreFailures) {
  // The cases run in this order within one fixture. The last one replaces the job store with an
  // unreadable file that is not restored, so a case that expects a job has to come before it.
  struct Case {
    const char *what;
    std::function<void()> spoil;
    bool job;  // a "Job" in the Exception state comes back
  } cases[] = {
      {"the BMC refuses the clear",
       [this] { fail("IPMICMD_ClearSEL", bmcsim::FaultMode::kCompletionCode, 0xD5); }, true},
      {"no IPMI session",
       [this] { fail("LIBIPMI_Create_IPMI_Local_Session", bmcsim::FaultMode::kFail, -1); }, true},
      {"the job cannot be recorded",
       [this] {
         std::filesystem::remove_all(root_.path() / "tmp/cimstore");
         root_.write("/tmp/cimstore/tmp.db", "not a store");
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bmcsim::clear_faults());
    c.spoil();
    Outcome o = clear_log();
    // The call itself succeeds. The failure travels in the return value 2, so a client that looks
    // only at the status would miss it.
    EXPECT_TRUE(o.status.ok()) << o.status.message;
    EXPECT_EQ(o.return_value, 2);
    EXPECT_EQ(o.done, 1);
    EXPECT_EQ(o.job.empty(), !c.job);
    // Faults are lifted before the job and the SEL are looked at, so that these checks do not run
    // into the fault under test.
    ASSERT_TRUE(bmcsim::clear_faults());
    if (c.job) {
      EXPECT_EQ(job_state(o.job), 10);
    }
    EXPECT_EQ(sel_size(), 20u) << "nothing was cleared";
  }
}

TEST_F(SelLog, CapabilitiesOfTheLog) {
  const char *wanted[] = {"RequestedStatesSupported", "SupportedRecordTypes", "MaxElementNameLen",
                          "ElementNameEditSupported", "ElementName",          nullptr};
  // The cast gives both list elements one type, as a bare nullptr would not. The null pass asks
  // for all properties, the other for named ones, and both must give the same answers.
  for (const char **properties : {static_cast<const char **>(nullptr), wanted}) {
    om::Status st;
    auto caps = enumerate("CIM_RecordLogCapabilities", &st, properties);
    ASSERT_TRUE(st.ok()) << st.message;
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(prop(caps[0], "InstanceID"), "RecordLogCapabilities1");
    EXPECT_EQ(prop(caps[0], "ElementName"), "RecordLog Capabilities");
    EXPECT_FALSE(CMGetProperty(caps[0], "ElementNameEditSupported", nullptr).value.boolean);
    // Named in the second pass and still absent: asking for this property does not make it appear.
    EXPECT_FALSE(has(caps[0], "MaxElementNameLen"));
    CMPIData states = CMGetProperty(caps[0], "RequestedStatesSupported", nullptr);
    EXPECT_EQ(states.type, CMPI_uint16A);
    EXPECT_TRUE(states.state & CMPI_nullValue) << "a null array";
    EXPECT_EQ(ints(caps[0], "SupportedRecordTypes"), std::vector<long long>{2});
  }
  CMPIObjectPath *p = path("CIM_RecordLogCapabilities");
  CMAddKey(p, "InstanceID", "RecordLogCapabilities2", CMPI_chars);
  om::Status st;
  EXPECT_EQ(get(p, &st), nullptr);
}

// A SEL time stamp is the host's wall-clock time: it is shown as it reads,
// with the zone's offset at that moment, daylight saving included.
TEST(SelTime, WallClockWithTheOffsetInForce) {
  // 1719835200 is 12:00 on 1 July 2024 when read as UTC, and each zone still shows 12:00; only the
  // offset differs. POSIX zone texts count westwards, so "IST-5:30" gives +330 and "NST3:30" gives
  // -210. The last two rows show that the converter itself dates 0 and 4294967295, which log
  // entries leave undated.
  const struct {
    const char *zone;
    long stamp;
    const char *dmtf;
  } cases[] = {
      {"UTC0", 1717236000, "20240601100000.000000+000"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "20240701120000.000000+120"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1705320000, "20240115120000.000000+060"},
      {"IST-5:30", 1719835200, "20240701120000.000000+330"},
      {"NST3:30", 1719835200, "20240701120000.000000-210"},
      {"EST5EDT,M3.2.0,M11.1.0", 1719835200, "20240701120000.000000-240"},
      {"UTC0", 0, "19700101000000.000000+000"},
      {"UTC0", 4294967295L, "21060207062815.000000+000"},
  };
  for (const auto &c : cases) {
    Zone zone(c.zone);
    // A DMTF date and time is 25 characters long, so 32 bytes leave room for the terminator.
    char out[32] = {};
    EXPECT_EQ(PH_ConvertUnixTimetoDMTFDateTimeFormat(c.stamp, out), 0);
    EXPECT_STREQ(out, c.dmtf) << c.zone << " " << c.stamp;
  }
  EXPECT_EQ(PH_ConvertUnixTimetoDMTFDateTimeFormat(0, nullptr), -1);
}

}  // namespace
