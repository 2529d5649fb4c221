// CIM_Sensor and CIM_NumericSensor through the object manager on the default
// server: every outcome of a live reading against enumerate, enumerate-names
// and get; the published numbers of a threshold sensor; property lists; the
// instance-array cache; and store rows that cannot be read as a sensor.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "HardwareRoot.h"
#include "InstanceArray.h"
#include "SensorRecord.h"
#include "libbmccmd.h"

namespace {

using hwtest::HardwareRoot;

// ReadingOutcomes makes just one reading fail, the first one made, and expects these two sensors
// to be the ones affected. They therefore have to stay the first rows of their tables in the
// default store.
constexpr const char *kCpuTemp = "32.1.3.0.01.99";      // first full row
constexpr const char *kPsuPresence = "32.5.10.1.6f.0";  // first compact row
// These are the row counts of the default store; adding or removing a sensor there means changing
// them here.
constexpr std::size_t kFullRows = 15, kCompactRows = 17;

class Sensors : public HardwareRoot {
 protected:
  void SetUp() override {
    setenv("BMC_SLEEP_SCALE", "0", 1);  // time-outs of the simulated BMC do not wait
    HardwareRoot::SetUp();
  }
  // The time offset is set only by the cache test, but it is removed after every test, since the
  // environment is shared by all tests run in one process.
  void TearDown() override {
    HardwareRoot::TearDown();
    unsetenv("BMC_SLEEP_SCALE");
    unsetenv("BMC_TIME_OFFSET");
  }

  // The path carries all four keys, with SystemName asked from the library, so it matches what the
  // provider publishes on the seeded host. The store has to be seeded before this is called.
  CMPIObjectPath *sensor_path(const char *cls, const char *device_id) {
    CMPIObjectPath *p = path(cls);
    char host[256] = {};
    PH_GetHostSystemName(host);
    CMAddKey(p, "SystemCreationClassName", "CIM_HostComputerSystem", CMPI_chars);
    CMAddKey(p, "SystemName", host, CMPI_chars);
    CMAddKey(p, "CreationClassName", cls, CMPI_chars);
    CMAddKey(p, "DeviceID", device_id, CMPI_chars);
    return p;
  }

  // A null result means that the sensor was not published, which some callers expect. The instance
  // is borrowed from the list and not copied.
  static const CMPIInstance *find(const std::vector<const CMPIInstance *> &all,
                                  const char *device_id) {
    for (const CMPIInstance *i : all)
      if (prop(i, "DeviceID") == device_id) return i;
    return nullptr;
  }

 public:
  // The count of 1 uses the fault up on the next sensor reading, so the readings after it succeed.
  // What value means depends on the mode: the tests pass a completion code for kCompletionCode and
  // -1 for kFail.
  void fail_next_reading(bmcsim::FaultMode mode, int value) {
    bmcsim::Fault fault;
    fault.command = "IPMICMD_GetSensorReading";
    fault.mode = mode;
    fault.value = value;
    fault.count = 1;
    std::string error;
    // A fatal assertion in a helper returns from the helper only; the calling test goes on,
    // although it is marked as failed.
    ASSERT_TRUE(bmcsim::set_fault(fault, &error)) << error;
  }

  // Sensor numbers 1 and 5 are those of kCpuTemp and kPsuPresence. The sensor list is put into the
  // BMC description before seeding, so the whole simulated BMC is replaced and not just the two
  // sensors.
  void make_unavailable() {
    nlohmann::json bmc = hwtest::read_json(hwtest::fixtures() + "/bmc.json");
    bmc["sensors"] = hwtest::read_json(hwtest::fixtures() + "/sensors.json")["sensors"];
    for (auto &s : bmc["sensors"])
      if (s["number"] == 1 || s["number"] == 5) s["available"] = false;
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
  }
};

// The first sensor of each class read in every way a reading can end.
struct ReadingCase {
  const char *what;
  // The step runs against the fixture from outside the class, which is why the two helpers above
  // are public.
  std::function<void(Sensors *)> setup;
  bool published;    // in EnumerateInstances
  // Where published is false, the status and health still count: a get on the numeric class
  // returns an instance with these values even though the enumeration drops it.
  long long status;  // OperationalStatus
  long long health;  // HealthState
};

// Each outcome is played through for both classes in three stages: enumerate, enumerate names, and
// get one instance. An unavailable reading is a valid answer with status 11, so its sensor stays
// published; a reading that fails takes its sensor out of the enumeration.
TEST_F(Sensors, ReadingOutcomes) {
  const ReadingCase cases[] = {
      {"good reading", [](Sensors *) {}, true, 2, 5},
      {"reading unavailable", [](Sensors *t) { t->make_unavailable(); }, true, 11, 0},
      {"completion code",
       [](Sensors *t) { t->fail_next_reading(bmcsim::FaultMode::kCompletionCode, 0xCB); }, false, 0,
       0},
      {"failing hook", [](Sensors *t) { t->fail_next_reading(bmcsim::FaultMode::kFail, -1); },
       false, 0, 0},
      {"time-out", [](Sensors *t) { t->fail_next_reading(bmcsim::FaultMode::kTimeout, 0); }, false,
       0, 0},
  };
  for (const ReadingCase &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *cls : {"CIM_NumericSensor", "CIM_Sensor"}) {
      SCOPED_TRACE(cls);
      const bool numeric = std::string(cls) == "CIM_NumericSensor";
      const char *first = numeric ? kCpuTemp : kPsuPresence;
      const std::size_t rows = numeric ? kFullRows : kCompactRows;
      // Faults and BMC state outlive a pass of the loop, so both are reset before each class;
      // otherwise a fault or an unavailable sensor from the previous case would carry over.
      ASSERT_TRUE(bmcsim::clear_faults());
      ASSERT_TRUE(bmcsim::seed_file(hwtest::fixtures() + "/bmc.json"));

      // Enumeration: the other sensors are published whatever the first did.
      c.setup(this);
      om::Status st;
      auto all = enumerate(cls, &st);
      ASSERT_TRUE(st.ok()) << st.message;
      // Only the one faulted sensor may be missing: of 15 numeric rows 14 remain, and of 17
      // discrete rows 16.
      EXPECT_EQ(all.size(), c.published ? rows : rows - 1);
      const CMPIInstance *inst = find(all, first);
      // The sensor that is missing has to be the first one, which the count alone does not show.
      ASSERT_EQ(inst != nullptr, c.published);
      if (inst) {
        EXPECT_EQ(ints(inst, "OperationalStatus"), std::vector<long long>{c.status});
        EXPECT_EQ(CMGetProperty(inst, "HealthState", nullptr).value.uint16, c.health);
        EXPECT_EQ(CMGetProperty(inst, "EnabledState", nullptr).value.uint16, 2);
        EXPECT_EQ(CMGetProperty(inst, "RequestedState", nullptr).value.uint16, 12);
      }
      // This runs after the failing cases too, so a session that is left open on an error path
      // shows up here.
      EXPECT_EQ(bmcsim::open_sessions(), 0) << "every session is closed";

      // Names never read a sensor.
      ASSERT_TRUE(bmcsim::seed_file(hwtest::fixtures() + "/bmc.json"));
      // The enumeration has used up the single fault, so it is set again. Listing names makes no
      // reading, which leaves the fault pending for the get further down; a reading added between
      // the two would consume it and change that result.
      c.setup(this);
      long long reads = bmcsim::call_count("IPMICMD_GetSensorReading");
      EXPECT_EQ(names(cls, &st).size(), rows);
      EXPECT_TRUE(st.ok());
      EXPECT_EQ(bmcsim::call_count("IPMICMD_GetSensorReading"), reads);

      // Get: the numeric class answers a failed reading, CIM_Sensor fails.
      const CMPIInstance *got = get(sensor_path(cls, first), &st);
      if (c.published || numeric) {
        ASSERT_TRUE(st.ok()) << st.message;
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(ints(got, "OperationalStatus"), std::vector<long long>{c.status});
        EXPECT_EQ(CMGetProperty(got, "HealthState", nullptr).value.uint16, c.health);
      } else {
        EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
        EXPECT_EQ(st.message, "Failed to Get Instance");
      }
      // A failed get of CIM_Sensor has no instance to look at, so the state checks below apply to
      // the answered cases only.
      if (!got) continue;
      if (numeric) {
        // Only a good reading has a value: no 0 that was never measured.
        EXPECT_EQ(has(got, "CurrentReading"), c.status == 2);
        EXPECT_EQ(has(got, "CurrentState"), c.status == 2);
        if (c.status == 2) {
          EXPECT_EQ(prop(got, "CurrentState"), "Normal");
          // Checking that the property exists is not enough for a good reading, as a zeroed record
          // could also produce a property with the value 0.
          EXPECT_NE(CMGetProperty(got, "CurrentReading", nullptr).value.sint32, 0);
        }
      } else {
        // For an unavailable reading CIM_Sensor publishes the text "Unknown", whereas the numeric
        // class leaves CurrentState out altogether.
        EXPECT_EQ(prop(got, "CurrentState"),
                  c.status == 2 ? "Presence detected Assert" : "Unknown");
      }
    }
  }
}

// The published numbers are a hundred times the converted value. With M 6 and result exponent -2
// (the E in 0xE0), a raw 200 converts to 12.00 and appears as 1200; one raw step is therefore 6 in
// every number below.
TEST_F(Sensors, ThresholdSensorPublishesConvertedNumbers) {
  om::Status st;
  const CMPIInstance *p12v = get(sensor_path("CIM_NumericSensor", "32.3.7.0.01.99"), &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_NE(p12v, nullptr);
  EXPECT_EQ(prop(p12v, "ElementName"), "P12V(3.0.32)");
  EXPECT_EQ(prop(p12v, "Caption"), "Voltage(3.0.32)");
  EXPECT_EQ(prop(p12v, "Description"), "P12V(3.0.32):Voltage for System Board 0");
  EXPECT_EQ(CMGetProperty(p12v, "SensorType", nullptr).value.uint16, 3);
  EXPECT_EQ(CMGetProperty(p12v, "BaseUnits", nullptr).value.uint16, 4);
  EXPECT_EQ(CMGetProperty(p12v, "UnitModifier", nullptr).value.sint32, 0);
  EXPECT_EQ(CMGetProperty(p12v, "Resolution", nullptr).value.uint32, 0xE0u);
  EXPECT_EQ(CMGetProperty(p12v, "Tolerance", nullptr).value.sint32, 6);
  EXPECT_EQ(CMGetProperty(p12v, "Accuracy", nullptr).value.sint32, 0);
  EXPECT_TRUE(CMGetProperty(p12v, "IsLinear", nullptr).value.boolean);
  EXPECT_EQ(CMGetProperty(p12v, "NominalReading", nullptr).value.sint32, 1200);
  EXPECT_EQ(CMGetProperty(p12v, "MaxReadable", nullptr).value.sint32, 1530);
  EXPECT_FALSE(has(p12v, "MinReadable")) << "a raw minimum of 0 is left out";
  // The order follows the mask bits: 0 and 1 for the lower thresholds, 3 and 4 for the upper ones,
  // giving codes 0, 2, 1 and 3. The fatal codes 4 and 5 are absent, and so are the two fatal
  // properties checked below.
  EXPECT_EQ(ints(p12v, "SupportedThresholds"), (std::vector<long long>{0, 2, 1, 3}));
  EXPECT_EQ(ints(p12v, "EnabledThresholds"), (std::vector<long long>{0, 2, 1, 3}));
  EXPECT_EQ(CMGetProperty(p12v, "LowerThresholdNonCritical", nullptr).value.sint32, 1140);
  EXPECT_EQ(CMGetProperty(p12v, "LowerThresholdCritical", nullptr).value.sint32, 1080);
  EXPECT_EQ(CMGetProperty(p12v, "UpperThresholdNonCritical", nullptr).value.sint32, 1260);
  EXPECT_EQ(CMGetProperty(p12v, "UpperThresholdCritical", nullptr).value.sint32, 1320);
  EXPECT_FALSE(has(p12v, "LowerThresholdFatal"));
  EXPECT_FALSE(has(p12v, "UpperThresholdFatal"));
  EXPECT_EQ(texts(p12v, "PossibleStates"),
            (std::vector<std::string>{"Lower Non-Critical", "Lower Critical", "Upper Non-Critical",
                                      "Upper Critical", "Normal", "Unknown"}));
  int reading = CMGetProperty(p12v, "CurrentReading", nullptr).value.sint32;
  // The simulated reading varies, so a range is accepted: 30 to either side of the nominal 1200,
  // which is five raw steps.
  EXPECT_GE(reading, 1170);
  EXPECT_LE(reading, 1230);
  EXPECT_FALSE(has(p12v, "SettableThresholds")) << "an empty uint16[] is left out";
}

TEST_F(Sensors, PropertyListsWithUnknownNames) {
  // The list mixes a known property that has no value, an unknown name, an empty name and a known
  // name in the wrong case. Only the last adds a property, so names are matched without regard to
  // case. The null ends the list.
  const char *wanted[] = {"SettableThresholds", "NoSuchProperty", "", "currentstate", nullptr};
  om::Status st;
  auto all = enumerate("CIM_NumericSensor", &st, wanted);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(all.size(), kFullRows);
  for (const CMPIInstance *i : all) {
    EXPECT_EQ(CMGetPropertyCount(i, nullptr), 5u) << "four keys and CurrentState";
    EXPECT_FALSE(has(i, "SettableThresholds")) << "nothing fills the list";
    EXPECT_FALSE(has(i, "NoSuchProperty"));
  }
  // A list without a single known name is not the same as no list: it reduces the instance to its
  // keys instead of publishing everything.
  const char *none[] = {"NoSuchProperty", nullptr};
  auto sensors = enumerate("CIM_Sensor", &st, none);
  ASSERT_TRUE(st.ok());
  ASSERT_EQ(sensors.size(), kCompactRows);
  EXPECT_EQ(CMGetPropertyCount(sensors[0], nullptr), 4u) << "keys only";
}

TEST_F(Sensors, DiscreteSensorsOfTheDefaultServer) {
  om::Status st;
  auto all = enumerate("CIM_Sensor", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  // Sensors are looked up by DeviceID because one physical sensor can have several rows:
  // 32.5.10.1.6f.0 and 32.5.10.1.6f.1 are both sensor 5 and differ only in the state offset.
  const struct {
    const char *device_id, *element_name, *current;
  } cases[] = {
      {"32.5.10.1.6f.1", "PSU1 Status(5.32.0)", "Power Supply Failure detected Deassert"},
      {"32.6.3.0.6f.7", "CPU0 Status(6.32.0)", "Processor Presence detected Assert"},
      {"32.20.19.1.6f.4", "Power Unit(20.32.0)", "AC lost Deassert"},
      {"32.21.23.1.6f.0", "Intrusion(21.32.0)", "General Chassis Intrusion Deassert"},
      {"32.22.19.1.0b.99", "PS Redundancy(22.32.0)", "Fully Redundant"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.device_id);
    const CMPIInstance *i = find(all, c.device_id);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(prop(i, "ElementName"), c.element_name);
    EXPECT_EQ(prop(i, "CurrentState"), c.current);
    EXPECT_EQ(prop(i, "SystemCreationClassName"), "CIM_HostComputerSystem");
  }
  const CMPIInstance *redundancy = find(all, "32.22.19.1.0b.99");
  ASSERT_NE(redundancy, nullptr);
  // This row has offset 99 and so stands for the whole sensor: each state of its mask is listed by
  // its own text, without the Assert and Deassert pairs of single-offset rows.
  EXPECT_EQ(texts(redundancy, "PossibleStates"),
            (std::vector<std::string>{"Fully Redundant", "Redundancy Lost", "Redundancy Degraded",
                                      "Unknown", "No Events"}));
  // Paths name their keys in the order SystemCreationClassName, DeviceID,
  // CreationClassName, SystemName; instances set them in the order
  // SystemCreationClassName, SystemName, CreationClassName, DeviceID.
  for (const char *cls : {"CIM_Sensor", "CIM_NumericSensor"}) {
    SCOPED_TRACE(cls);
    auto paths = names(cls, &st);
    ASSERT_FALSE(paths.empty());
    std::vector<std::string> order;
    for (CMPICount k = 0; k < CMGetKeyCount(paths[0], nullptr); ++k) {
      CMPIString *name = nullptr;
      CMGetKeyAt(paths[0], k, &name, nullptr);
      order.emplace_back(CMGetCharPtr(name));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"SystemCreationClassName", "DeviceID",
                                               "CreationClassName", "SystemName"}));
    auto instances = enumerate(cls, &st);
    ASSERT_FALSE(instances.empty());
    order.clear();
    // The keys are expected to be the first four properties of an instance, so the loop stops
    // there and does not look at the rest.
    for (CMPICount k = 0; k < 4; ++k) {
      CMPIString *name = nullptr;
      CMGetPropertyAt(instances[0], k, &name, nullptr);
      order.emplace_back(CMGetCharPtr(name));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"SystemCreationClassName", "SystemName",
                                               "CreationClassName", "DeviceID"}));
  }
}

// PH_Get_Sensor and PH_Get_NumericSensor take the key values in the key
// list's order: DeviceID, SystemName, CreationClassName,
// SystemCreationClassName.
TEST_F(Sensors, KeyedReadsTakeTheKeyListOrder) {
  char host[256] = {};
  ASSERT_EQ(PH_GetHostSystemName(host), 0);
  // The keyed reads take a bare array of strings with no count, so each list has to hold all four
  // values and stay alive during the call.
  auto keys = [](std::initializer_list<const char *> values) {
    std::vector<CMPIString *> out;
    for (const char *v : values) out.push_back(CMNewString(om::broker(), v, nullptr));
    return out;
  };
  auto listed = keys({kPsuPresence, host, "CIM_Sensor", "CIM_HostComputerSystem"});
  SensorRecord *sensor = nullptr;
  ASSERT_EQ(PH_Get_Sensor(&sensor, listed.data()), 0);
  EXPECT_STREQ(sensor->DeviceID, kPsuPresence);
  // The record belongs to the caller after a successful read and is given back through the clean
  // function of its class.
  PH_Clean_Sensor(&sensor, 1);
  // The same values in instance order put "CIM_HostComputerSystem" where the DeviceID is expected.
  // No row has that id, so the read fails instead of returning a wrong sensor.
  auto instance_order = keys({"CIM_HostComputerSystem", host, "CIM_Sensor", kPsuPresence});
  EXPECT_EQ(PH_Get_Sensor(&sensor, instance_order.data()), -1);

  auto numeric = keys({kCpuTemp, host, "CIM_NumericSensor", "CIM_HostComputerSystem"});
  NumericSensorRecord *record = nullptr;
  ASSERT_EQ(PH_Get_NumericSensor(&record, numeric.data()), 0);
  EXPECT_STREQ(record->DeviceID, kCpuTemp);
  PH_Clean_NumericSensor(&record, 1);
  // The clean function also resets the caller's pointer, so a released record cannot be reached
  // through it.
  EXPECT_EQ(record, nullptr);
}

// The instance array of a sensor class comes from the cache for 180 seconds
// (the clock is shifted, not waited for).  The shift adds to the machine's
// clock, which may tick between the fetch and the next reading: the cache is
// read two seconds before the limit, so one tick does not age it past.
TEST_F(Sensors, InstanceArraysAreCachedFor180Seconds) {
  // Each class starts well past any row an earlier fetch left.
  long long base = 10000;
  // The base is captured by reference, so raising it at the top of the loop moves all later
  // offsets of that class as well.
  auto at = [&](long long seconds) {
    setenv("BMC_TIME_OFFSET", std::to_string(base + seconds).c_str(), 1);
  };
  auto count_reads = [] { return bmcsim::call_count("IPMICMD_GetSensorReading"); };
  for (const char *cls : {"CIM_Sensor", "CIM_NumericSensor"}) {
    SCOPED_TRACE(cls);
    // The step of 1000 seconds is well beyond the cache's 180, so the second class starts at 12000
    // with anything cached around 11000 already expired.
    base += 1000;
    at(0);
    long long before = count_reads();
    CMPIArray *first = PH_GetInstArray(path(cls), om::broker(), nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    long long fetched = count_reads();
    // This shows that the first call really read the sensors. Were it answered from an older cache
    // row, the age checks below would measure from the wrong moment.
    EXPECT_GT(fetched, before);
    at(178);
    CMPIArray *cached = PH_GetInstArray(path(cls), om::broker(), nullptr, nullptr);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(count_reads(), fetched) << "answered from the cache";
    EXPECT_EQ(CMGetArrayCount(cached, nullptr), CMGetArrayCount(first, nullptr));
    // Exactly 180 seconds already counts as expired. A tick of the real clock can only add to the
    // age, so this side of the limit needs no margin.
    at(180);
    CMPIArray *again = PH_GetInstArray(path(cls), om::broker(), nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_GT(count_reads(), fetched) << "fetched anew after 180 seconds";
  }
}

// PH_Init fills libClassWorks's own build-feature record, which its
// instance cache reads, and not the record of the same name that the entry
// library exports (and never fills), though the entry library comes first
// in the dynamic linker's lookup order.
TEST_F(Sensors, TheClassLibraryFillsAndReadsItsOwnFeatureRecord) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so the test never
  // loads a second copy. Looking the symbol up through that handle starts in the library itself
  // and bypasses the global lookup order. Closing the handle drops just the reference taken here,
  // and the record stays valid while the library remains loaded.
  const auto record_of = [](const char *library) -> const CoreFeatures * {
    std::string path = (testing_support::TestRoot::build_dir() / "lib" / library).string();
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto *record = static_cast<const CoreFeatures *>(dlsym(handle, "g_corefeatures"));
    dlclose(handle);
    return record;
  };
  const CoreFeatures *own = record_of("libClassWorks.so");
  const CoreFeatures *entry = record_of("libcmpiMgmt_Profile.so");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(entry, nullptr);
  // If both lookups gave one address, the value checks below would look at the same record twice
  // and say nothing about which library owns it.
  EXPECT_NE(own, entry);
  EXPECT_EQ(own->instance_cache, 1) << "filled from the root's feature file";
  const CoreFeatures zero{};
  EXPECT_EQ(std::memcmp(entry, &zero, sizeof zero), 0) << "the entry library's stays zero";
}

// A failed reading leaves its slot of the instance array unset.
TEST_F(Sensors, InstanceArraySlotOfAFailedReadingIsUnset) {
  fail_next_reading(bmcsim::FaultMode::kCompletionCode, 0xCB);
  // The class function is called directly, since PH_GetInstArray could answer from a cached array
  // that was built before the fault was set.
  CMPIArray *array =
      PH_NumericSensor_GetInstArray(path("CIM_NumericSensor"), om::broker(), nullptr, nullptr);
  ASSERT_NE(array, nullptr);
  // The array keeps one slot per row, unlike an enumeration, which leaves the failed sensor out.
  // Code that walks the array has to test each slot.
  ASSERT_EQ(CMGetArrayCount(array, nullptr), kFullRows);
  // The state is a set of flags, so the null bit is masked out rather than compared with the whole
  // value.
  EXPECT_EQ(CMGetArrayElementAt(array, 0, nullptr).state & CMPI_nullValue, CMPI_nullValue);
  EXPECT_EQ(CMGetArrayElementAt(array, 1, nullptr).state & CMPI_nullValue, 0);
}

// Rows the store holds but that name no readable sensor: enumerations skip
// them, names list them, nothing overruns.
TEST_F(Sensors, RowsThatNameNoSensor) {
  const std::string long_name(255, 'N');
  // Neither compact row has a readable sensor number: one DeviceID has no fields and the other
  // consists of dots alone. Of the three full rows, the first asks for sensor 300, beyond the
  // limit of 255, and the other two are valid.
  seed_store({{"compact_sdr",
               {{{"device_id", "garbage"},
                 {"sensor_name", long_name},
                 {"entity_id", 200},
                 {"ipmi_sensor_type", 250},
                 {"event_reading_type", 111},
                 {"sensor_number", 7}},
                {{"device_id", std::string(255, '.')}, {"event_reading_type", 3}}}},
              {"full_sdr",
               {{{"device_id", "32.300.3.0.01.99"},
                 {"sensor_name", long_name},
                 {"event_reading_type", 1},
                 {"state_mask", 63},
                 {"m", 1}},
                {{"device_id", "32.1.3.0.01.99"},
                 {"sensor_name", "CPU0 Temp"},
                 {"sensor_number", 1},
                 {"event_reading_type", 1},
                 {"other_sensor_type_description", " "},
                 {"m", 1}},
                {{"device_id", "32.2.55.0.01.99"},
                 {"sensor_name", "Inlet Temp"},
                 {"sensor_number", 2},
                 {"event_reading_type", 1},
                 {"other_sensor_type_description", "  "},
                 {"m", 1}}}}});
  om::Status st;
  EXPECT_EQ(enumerate("CIM_Sensor", &st).size(), 0u);
  EXPECT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(names("CIM_Sensor", &st).size(), 2u);
  auto numeric = enumerate("CIM_NumericSensor", &st);
  EXPECT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(numeric.size(), 2u) << "only the rows with a real sensor number";
  // The owner in the text is 0 although the DeviceID begins with 32: the bracketed numbers come
  // from the row's columns, which this row leaves unset.
  EXPECT_EQ(prop(numeric[0], "ElementName"), "CPU0 Temp(1.0.0)");
  EXPECT_FALSE(has(numeric[0], "OtherSensorTypeDescription")) << "one blank stands for none";
  EXPECT_EQ(prop(numeric[1], "OtherSensorTypeDescription"), "  ");
  // A get on the numeric class answers even for a sensor number that cannot be read, with status 0
  // as after any failed reading, although the enumeration skipped the row.
  const CMPIInstance *odd = get(sensor_path("CIM_NumericSensor", "32.300.3.0.01.99"), &st);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(ints(odd, "OperationalStatus"), std::vector<long long>{0});
  // The name alone fills the 255 characters, so the bracketed numbers that normally follow it are
  // cut off.
  EXPECT_EQ(prop(odd, "ElementName").size(), 255u);
  get(sensor_path("CIM_Sensor", "garbage"), &st);
  EXPECT_EQ(st.message, "Failed to Get Instance");
  get(sensor_path("CIM_Sensor", "no such sensor"), &st);
  // A DeviceID without a row and a row without a readable sensor give the caller the same message.
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

// The sensor number field of a DeviceID is read strictly: only 0 to 255 in
// plain decimal names a sensor, where a lenient number reading would take
// "1x" or "+1" for sensor 1 and an empty field for sensor 0.  Such a
// sensor's reading fails without a command to the BMC.
TEST_F(Sensors, SensorNumbersAreReadStrictly) {
  // Only the second field is odd in each id. The list covers trailing text, a plus sign, a leading
  // blank, an empty field, the first number above the range and a negative number.
  const char *device_ids[] = {"32.1x.3.0.01.99", "32.+1.3.0.01.99",  "32. 1.3.0.01.99",
                              "32..3.0.01.99",   "32.256.3.0.01.99", "32.-1.3.0.01.99"};
  nlohmann::json rows = nlohmann::json::array();
  for (const char *id : device_ids)
    rows.push_back({{"device_id", id}, {"sensor_name", "Odd"}, {"event_reading_type", 1}});
  seed_store({{"full_sdr", rows}});
  // The count is taken after seeding and compared at the end, so it covers all the gets in the
  // loop together.
  const long long reads = bmcsim::call_count("IPMICMD_GetSensorReading");
  for (const char *id : device_ids) {
    SCOPED_TRACE(id);
    om::Status st;
    const CMPIInstance *got = get(sensor_path("CIM_NumericSensor", id), &st);
    ASSERT_NE(got, nullptr) << st.message;
    EXPECT_EQ(ints(got, "OperationalStatus"), std::vector<long long>{0}) << "a failed reading";
    EXPECT_FALSE(has(got, "CurrentReading"));
  }
  EXPECT_EQ(bmcsim::call_count("IPMICMD_GetSensorReading"), reads) << "no sensor was asked";
}

TEST_F(Sensors, EmptyStoreAndMissingStore) {
  seed_store(nlohmann::json::object());
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_Sensor", &st).empty());
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(names("CIM_NumericSensor", &st).empty());
  EXPECT_TRUE(st.ok());
  // No host system name: the enumeration with rows fails as a whole.
  nlohmann::json store = {{"main", {{"full_sdr", {{{"device_id", "32.1.3.0.01.99"}}}}}}};
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the seed call below reads it.
  std::ofstream(root_.path() / "nohost.json") << store.dump();
  ASSERT_EQ(smashstore::seed((root_.path() / "nohost.json").string()), "");
  enumerate("CIM_NumericSensor", &st);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  // Without a host name there is no array at all, in contrast to a failed reading, which costs
  // only its own slot.
  EXPECT_EQ(
      PH_NumericSensor_GetInstArray(path("CIM_NumericSensor"), om::broker(), nullptr, nullptr),
      nullptr);
}

// The store's sensor data records and the simulated BMC come from one
// description: every full SDR row agrees with what the BMC reports.
TEST_F(Sensors, StoreRowsAgreeWithTheBmc) {
  IPMISession session{};
  uint8_t privilege = 4;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30), 0);
  int count = 0;
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session, &count, 30), 0);
  // The buffer is sized from the sensor count, so the count has to be fetched first. The number of
  // records actually written comes back separately, and the search below stops at that number.
  std::vector<SensorReadingRecord_T> bmc(static_cast<std::size_t>(count));
  int written = 0;
  ASSERT_EQ(LIBIPMI_HL_GetAllSensorReadings(&session, bmc.data(), &written, 30), 0);
  LIBIPMI_CloseSession(&session);

  DBHandle handle = nullptr;
  ASSERT_EQ(db_init(&handle), 0);
  full_sdr *rows = nullptr;
  int n = 0;
  ASSERT_EQ(db_get_all_full_sdrs(handle, &n, &rows), 0);
  db_close(handle);
  // The rows stay valid after the handle is closed and are released with free. Handing them over
  // here also covers the early return of a failing assertion below.
  std::unique_ptr<full_sdr, void (*)(void *)> owned(rows, free);
  ASSERT_EQ(n, static_cast<int>(kFullRows));
  for (int i = 0; i < n; ++i) {
    const full_sdr &row = rows[i];
    SCOPED_TRACE(row.sensor_name);
    const SensorReadingRecord_T *live = nullptr;
    // The two lists need not have the same order, so the rows are paired by sensor number and not
    // by position.
    for (int k = 0; k < written; ++k)
      if (bmc[k].SensorNum == row.sensor_number) live = &bmc[k];
    ASSERT_NE(live, nullptr);
    EXPECT_STREQ(live->SensorName, row.sensor_name);
    EXPECT_EQ(live->SensorType, row.ipmi_sensor_type);
    EXPECT_EQ(live->EventReadingType, row.event_reading_type);
    EXPECT_EQ(live->BaseUnit, row.base_unit);
    EXPECT_EQ(live->EntityID, row.entity_id);
    EXPECT_EQ(live->EntityInstance, row.entity_instance);
    EXPECT_EQ(live->ThresholdMask, row.state_mask);
    // The converted raw thresholds land within one step of the BMC's.
    auto record = std::make_unique<NumericSensorRecord>();
    // These are the same field assignments as for a published record. UnitModifier stays 0 from
    // the value-initialised record, so the raw thresholds are converted as unsigned numbers.
    record->Tolerance = row.m;
    record->Accuracy = row.b;
    record->Resolution = static_cast<uint32_t>(row.exponents);
    // Subtracting the value of raw 0 cancels the offset B and leaves the size of one raw step;
    // with M 6 and result exponent -2 that is 0.06.
    const float step =
        PH_ConvertRawReading(1, record.get()) - PH_ConvertRawReading(0, record.get());
    const std::pair<int32_t, float> thresholds[] = {
        {row.lower_non_critical, live->LowNonCritical},
        {row.lower_critical, live->LowCritical},
        {row.upper_non_critical, live->HighNonCritical},
        {row.upper_critical, live->HighCritical},
        {row.upper_non_recoverable, live->HighNonRecoverable}};
    for (const auto &[raw, value] : thresholds) {
      // A raw 0 marks a threshold that the sensor does not have, and converting it would yield a
      // number with nothing to compare against.
      if (raw != 0) {
        // A raw threshold is a whole number of steps, so rounding can move it by half a step at
        // most: 0.03 for a step of 0.06. The small constant allows for floating-point error.
        EXPECT_NEAR(PH_ConvertRawReading(raw, record.get()), value, step / 2 + 1e-4);
      }
    }
  }
}

}  // namespace
