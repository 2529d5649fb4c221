// The cooling and power devices and the device health through the object
// manager: the default server's fans, redundancy set and power supplies
// with live readings, each class's published properties from store rows of
// every shape, FailOver, DeviceIDs that do not parse, and the association
// of sensors with devices that the health functions rest on.

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "DeviceRecords.h"
#include "HardwareRoot.h"
#include "libbmccmd.h"

namespace {

using hwtest::HardwareRoot;
using nlohmann::json;

// The object manager's broker, except that the instances it makes keep
// CurrentState in capitals, as a sensor module of another maker might
// write it.
class CapitalStatesBroker {
 public:
  // Both the broker and its encapsulated function table are copied, so replacing newInstance
  // leaves the object manager's own broker as it was. broker_.eft then points into this object,
  // which must therefore stay in place and outlive every use of get().
  CapitalStatesBroker() : broker_(*om::broker()), encapsulated_(*om::broker()->eft) {
    encapsulated_.newInstance = new_instance;
    broker_.eft = &encapsulated_;
  }
  const CMPIBroker *get() const { return &broker_; }

 private:
  static CMPIInstance *new_instance(const CMPIBroker *, const CMPIObjectPath *path,
                                    CMPIStatus *rc) {
    // The real broker makes the instance; the broker passed in is ignored, because its newInstance
    // is this very function and calling it would recurse.
    CMPIInstance *inst = om::broker()->eft->newInstance(om::broker(), path, rc);
    if (!inst) return inst;
    // The table of the first instance made is kept for good, and the changed copy is built from it
    // once. This assumes that all the manager's instances share one function table. Being static,
    // it can be used by the setProperty lambda, which must capture nothing to convert to a plain
    // function pointer.
    static const CMPIInstanceFT *const original = inst->ft;
    static const CMPIInstanceFT capitals = [] {
      CMPIInstanceFT ft = *original;
      ft.setProperty = [](const CMPIInstance *i, const char *name, const CMPIValue *value,
                          CMPIType type) {
        // A CMPI_chars value is the text itself.
        if (type != CMPI_chars || !value || std::strcmp(name, "CurrentState") != 0)
          return original->setProperty(i, name, value, type);
        std::string text = reinterpret_cast<const char *>(value);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values other than EOF.
        for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return original->setProperty(i, name, reinterpret_cast<const CMPIValue *>(text.c_str()),
                                     type);
      };
      return ft;
    }();
    // Only the table pointer of this instance changes. Apart from setProperty, its functions are
    // the original ones, so reading and releasing it work as before.
    inst->ft = &capitals;
    return inst;
  }

  CMPIBroker broker_;
  CMPIBrokerEncFT encapsulated_;
};

class Devices : public HardwareRoot {
 protected:
  // Returns a reference into the document, so a test can edit the sensor in place before it is
  // seeded. A number that is not there throws, which stops a test from quietly running against an
  // unchanged server.
  static json &sensor(json &bmc, int number) {
    for (json &s : bmc["sensors"])
      if (s["number"] == number) return s;
    throw std::runtime_error("no sensor " + std::to_string(number));
  }

  // An SDR row of the store's form, for either table.
  static json sdr(const char *device_id, int number, int entity, int instance, int ipmi_type,
                  int reading_type, const char *name, int a = 32, int b = 0) {
    // The trailing arguments a and b become owner_id and owner_lun, 32 and 0 unless given.
    // cim_sensor_type is 1 in every row built here, so tests vary the IPMI type and the
    // event/reading type instead.
    return {{"device_id", device_id},
            {"owner_id", a},
            {"owner_lun", b},
            {"sensor_number", number},
            {"entity_id", entity},
            {"entity_instance", instance},
            {"ipmi_sensor_type", ipmi_type},
            {"cim_sensor_type", 1},
            {"event_reading_type", reading_type},
            {"sensor_name", name}};
  }

  // Enumerates the whole class and takes the first match, so the instance carries the published
  // properties and not just its keys. Callers must check for nullptr when no instance matches.
  const CMPIInstance *find(const char *cls, const char *key, const std::string &value) {
    for (const CMPIInstance *i : enumerate(cls))
      if (prop(i, key) == value) return i;
    return nullptr;
  }
  static long long u16(const CMPIInstance *i, const char *name) {
    return CMGetProperty(i, name, nullptr).value.uint16;
  }

  // A bare instance of a class with a DeviceID (and a CurrentState).
  CMPIInstance *instance(const char *cls, const char *device_id, const char *state = nullptr) {
    // The instance is made by hand and not by a provider: it has no system name or reading, which
    // is enough for functions that work from the class name and DeviceID.
    CMPIInstance *i = CMNewInstance(om::broker(), path(cls), nullptr);
    CMSetProperty(i, "DeviceID", device_id, CMPI_chars);
    if (state) CMSetProperty(i, "CurrentState", state, CMPI_chars);
    return i;
  }

  int health_of(const CMPIInstance *device, int32_t *health, int32_t *status) {
    return PH_DeviceInstance(om::broker(), nullptr, nullptr, device, nullptr, health, status);
  }
};

TEST_F(Devices, FansOfTheDefaultServer) {
  // The simulator's call counts run on across calls, so the test takes the count first and
  // compares the difference.
  long long sessions = bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session");
  om::Status st;
  auto fans = enumerate("CIM_Fan", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(fans.size(), 4u);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session") - sessions, 1)
      << "one session for all fans";
  std::vector<std::string> ids;
  for (const CMPIInstance *f : fans) ids.push_back(prop(f, "DeviceID"));
  EXPECT_EQ(ids, (std::vector<std::string>{"29:1:Fan", "29:2:Fan", "29:3:Fan", "29:4:Fan"}));
  const CMPIInstance *fan1 = fans[0];
  // The number in the brackets and in the Caption is the sensor's, here 4, while 29:1 is the
  // entity ID and instance that also begin the DeviceID.
  EXPECT_EQ(prop(fan1, "Description"), "Fan(4.0.32) for 29:1");
  EXPECT_EQ(prop(fan1, "ElementName"), "FAN1(29:1)");
  EXPECT_EQ(prop(fan1, "Caption"), "Fan 4");
  EXPECT_EQ(CMGetProperty(fan1, "DesiredSpeed", nullptr).value.uint64, 0u);
  EXPECT_EQ(u16(fan1, "EnabledState"), 5);
  EXPECT_EQ(u16(fan1, "RequestedState"), 12);
  EXPECT_FALSE(CMGetProperty(fan1, "VariableSpeed", nullptr).value.boolean);
  EXPECT_TRUE(CMGetProperty(fan1, "ActiveCooling", nullptr).value.boolean);
  EXPECT_EQ(u16(fan1, "HealthState"), 5);
  EXPECT_EQ(ints(fan1, "OperationalStatus"), std::vector<long long>{2});

  sessions = bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session");
  long long reads = bmcsim::call_count("IPMICMD_GetSensorReading");
  auto names = this->names("CIM_Fan", &st);
  ASSERT_TRUE(st.ok());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(key(names[3], "DeviceID"), "29:4:Fan");
  // Listing names must not touch the BMC: neither the count of readings nor that of sessions may
  // move from the values taken just before.
  EXPECT_EQ(bmcsim::call_count("IPMICMD_GetSensorReading"), reads);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session"), sessions);

  const CMPIInstance *got = get(host_device_path("CIM_Fan", "29:3:Fan"), &st);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(prop(got, "ElementName"), "FAN3(29:3)");
  // The DeviceID exists, but the SystemName names another host, so the keyed read must fail rather
  // than answer for this one.
  CMPIObjectPath *other = host_device_path("CIM_Fan", "29:3:Fan");
  CMAddKey(other, "SystemName", "another host", CMPI_chars);
  EXPECT_EQ(get(other, &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
  // Checked last so that it covers the listing, the names, the successful get and the refused one:
  // each must have closed whatever session it opened.
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

// How one fan's reading becomes its health: by the threshold its speed
// crossed, and a failed or unavailable reading without failing the others.
TEST_F(Devices, FanHealthFollowsItsReading) {
  // Sensors 15 and 16 belong to the third and fourth fans. The variation is set to 0 so that the
  // outcome depends on the nominal speed alone.
  reseed_bmc([](json &bmc) {
    sensor(bmc, 15)["nominal"] = 1280;  // FAN3 below its lower non-critical 1600 rpm
    sensor(bmc, 15)["variation"] = 0;
    sensor(bmc, 16)["available"] = false;
  });
  // The fault is limited to a single reading, which is the first fan's because fans are read in
  // order; the other three must still be read normally.
  fail("IPMICMD_GetSensorReading", bmcsim::FaultMode::kCompletionCode, 0xCB, 1);
  om::Status st;
  auto fans = enumerate("CIM_Fan", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(fans.size(), 4u);
  // One pair of HealthState and OperationalStatus per fan: the first fan's reading fails (0, 0),
  // the second is normal (5, 2), the third is below its non-critical threshold (15, 3) and the
  // fourth has no reading available (0, 11).
  const long long expected[][2] = {{0, 0}, {5, 2}, {15, 3}, {0, 11}};
  for (std::size_t i = 0; i < fans.size(); ++i) {
    SCOPED_TRACE(prop(fans[i], "DeviceID"));
    EXPECT_EQ(u16(fans[i], "HealthState"), expected[i][0]);
    EXPECT_EQ(ints(fans[i], "OperationalStatus"), std::vector<long long>{expected[i][1]});
  }
  // Without a session no fan can be read, so the enumeration fails as a whole, unlike a single
  // failed reading, which costs only that fan its health.
  fail("LIBIPMI_Create_IPMI_Local_Session", bmcsim::FaultMode::kFail, -1, -1);
  EXPECT_TRUE(enumerate("CIM_Fan", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_EQ(names("CIM_Fan", &st).size(), 4u) << "names need no session";
  EXPECT_TRUE(st.ok());
  ASSERT_TRUE(bmcsim::clear_faults());
}

TEST_F(Devices, FansFromEveryKindOfRow) {
  // Sensor numbers the simulated BMC does not have: every reading fails.
  json full = sdr("32.105.29.1.01.99", 105, 29, 1, 4, 1, "F");
  // This row comes from the compact table. It carries the same owner values as the full one, yet
  // the Descriptions expected below show them in the opposite order: 106.32.0 here against
  // 105.0.32 for the full row.
  json compact = sdr("32.106.29.2.01.99", 106, 29, 2, 4, 1, "G");
  // Shares entity 29:1 with the first row but has another sensor number and reading type. It must
  // be folded into the same fan, whose name and number stay those of the full row.
  json second_rotor = sdr("32.108.29.1.07.99", 108, 29, 1, 4, 7, "F2");
  // A fan sensor on a power supply entity: the DeviceID still starts with 29, followed by the
  // sensor number and owner values, while the Description and ElementName keep the real entity
  // 10:1.
  json in_supply = sdr("32.107.10.1.01.99", 107, 10, 1, 4, 1, "PSU fan", 32, 0);
  json elsewhere = sdr("32.109.30.1.01.99", 109, 30, 1, 4, 1, "Blower");
  json not_a_fan = sdr("32.1.3.0.01.99", 1, 3, 0, 1, 1, "CPU0 Temp");
  seed_store({{"full_sdr", {full, not_a_fan}},
              {"compact_sdr", {compact, second_rotor, in_supply, elsewhere}}});
  om::Status st;
  auto fans = enumerate("CIM_Fan", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  struct Want {
    const char *id, *description, *element_name, *caption;
  } want[] = {
      {"29:1:Fan", "Fan(105.0.32) for 29:1", "F(29:1)", "Fan 105"},
      {"29:2:Fan", "Fan(106.32.0) for 29:2", "G(29:2)", "Fan 106"},
      {"29:107:32:0:Fan", "Fan(107.32.0) for 10:1", "PSU fan(10:1)", "Fan 107"},
      {"30:1:109:Fan", "Fan(109.32.0) for 30:1", "Blower(30:1)", "Fan 109"},
  };
  // Six rows go in and four fans come out. The second rotor joins 29:1 and the CPU temperature
  // row, of IPMI type 1, is dropped. Full rows come before compact ones in the result.
  ASSERT_EQ(fans.size(), std::size(want)) << "one fan for its two sensors, none for the CPU";
  for (std::size_t i = 0; i < fans.size(); ++i) {
    EXPECT_EQ(prop(fans[i], "DeviceID"), want[i].id);
    EXPECT_EQ(prop(fans[i], "Description"), want[i].description);
    EXPECT_EQ(prop(fans[i], "ElementName"), want[i].element_name);
    EXPECT_EQ(prop(fans[i], "Caption"), want[i].caption);
    EXPECT_EQ(ints(fans[i], "OperationalStatus"), std::vector<long long>{0})
        << "the BMC has no such sensor: the reading fails, the fan stays";
  }

  // With no fan among the rows the answer is an empty list and success, and no session is opened,
  // since there is nothing to read.
  seed_store({{"full_sdr", {not_a_fan}}});
  long long sessions = bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session");
  EXPECT_TRUE(enumerate("CIM_Fan", &st).empty());
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session"), sessions);
}

TEST_F(Devices, RedundancySetsAndFailOver) {
  om::Status st;
  auto sets = enumerate("CIM_RedundancySet", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(sets.size(), 1u);
  // The parts after the group name are the sensor number, the entity ID and the entity instance:
  // sensor 22 on entity 19, instance 1. The ElementName uses only the instance.
  EXPECT_EQ(prop(sets[0], "InstanceID"), "Power Group:22:19:1");
  EXPECT_EQ(prop(sets[0], "ElementName"), "Power Group 1");
  EXPECT_EQ(u16(sets[0], "RedundancyStatus"), 2);
  EXPECT_EQ(ints(sets[0], "TypeOfSet"), std::vector<long long>{3});
  EXPECT_EQ(CMGetProperty(sets[0], "MinNumberNeeded", nullptr).value.uint32, 0u);

  // Three paths through the method call: the name is matched without regard to case, an unknown
  // name is refused, and a known name still needs an InstanceID in the object path.
  struct Call {
    const char *method;
    bool with_key;
    CMPIrc rc;
    const char *message;
  } calls[] = {
      {"failover", true, CMPI_RC_OK, ""},
      {"FailBack", true, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available"},
      {"FailOver", false, CMPI_RC_ERR_FAILED, "ObjectPath is not valid"},
  };
  for (const Call &c : calls) {
    SCOPED_TRACE(c.method);
    CMPIObjectPath *p = path("CIM_RedundancySet");
    if (c.with_key) CMAddKey(p, "InstanceID", "Power Group:22:19:1", CMPI_chars);
    out_.clear();
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    om::Status r = manager_->invoke_method(nullptr, p, c.method, in, out, out_);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.message, c.message);
    // Refused calls end here, as only a call that succeeds delivers a return value to look at.
    if (c.rc != CMPI_RC_OK) continue;
    ASSERT_EQ(out_.data().size(), 1u);
    // The CMPI status is OK although the operation is not supported: the refusal travels in the
    // method's return value, 1, so a client must look at both.
    EXPECT_EQ(out_.data()[0].value.uint32, 1u) << "Not Supported: nothing failed over";
    EXPECT_EQ(out_.done_count(), 1);
  }

  // Reading type 11 (0x0b) is what makes a row a redundancy set. The third row matches the second
  // in entity and IPMI type but has reading type 8, so only two sets are expected.
  seed_store({{"compact_sdr",
               {sdr("32.40.29.2.0b.99", 40, 29, 2, 10, 11, "Fan Redundancy"),
                sdr("32.41.10.2.0b.99", 41, 10, 2, 8, 11, "PS Redundancy"),
                sdr("32.42.10.2.08.99", 42, 10, 2, 8, 8, "Not a set")}}});
  sets = enumerate("CIM_RedundancySet", &st);
  ASSERT_EQ(sets.size(), 2u);
  // Entity 29 gives a Cooling Zone and entity 10 a Power Group; sensor 40 on 29:2 yields "Cooling
  // Zone:40:29:2".
  EXPECT_EQ(prop(sets[0], "InstanceID"), "Cooling Zone:40:29:2");
  EXPECT_EQ(prop(sets[0], "ElementName"), "Cooling Zone 2");
  EXPECT_EQ(u16(sets[0], "RedundancyStatus"), 0);
  EXPECT_EQ(prop(sets[1], "InstanceID"), "Power Group:41:10:2");
  EXPECT_EQ(u16(sets[1], "RedundancyStatus"), 2);
}

// A supply's OperationalStatus is its own sensors' (a failed supply {6},
// whatever the chassis power); its HealthState is always Unknown (0).
TEST_F(Devices, PowerSuppliesHaveTheirOwnStatus) {
  om::Status st;
  auto supplies = enumerate("CIM_PowerSupply", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(supplies.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    const CMPIInstance *s = supplies[n - 1];
    SCOPED_TRACE(n);
    // The DeviceID is the entity ID 10 followed by the supply's number twice, for example "10:2:2"
    // for the second supply.
    EXPECT_EQ(prop(s, "DeviceID"), "10:" + std::to_string(n) + ":" + std::to_string(n));
    EXPECT_EQ(prop(s, "ElementName"), "PowerSupply " + std::to_string(n));
    EXPECT_EQ(prop(s, "Caption"), "PowerSupply " + std::to_string(n));
    EXPECT_EQ(prop(s, "Description"), "Logical Device for Power Supply " + std::to_string(n));
    EXPECT_EQ(CMGetProperty(s, "TotalOutputPower", nullptr).value.uint32, 0u);
    EXPECT_EQ(u16(s, "EnabledState"), 2);
    EXPECT_EQ(u16(s, "RequestedState"), 12);
    EXPECT_EQ(u16(s, "HealthState"), 0);
    EXPECT_EQ(ints(s, "OperationalStatus"), std::vector<long long>{2});
  }

  // The host powered off (its restore-policy bits stay set), PSU2 failed.
  reseed_bmc([](json &bmc) {
    bmc["chassis"]["power_on"] = false;
    // Offsets 0 (presence) and 1 (failure) are asserted together on the second supply's sensor.
    // The failure must decide the result, so its status is 6 and not the 2 of a supply that is
    // merely present.
    sensor(bmc, 19)["asserted_states"] = {0, 1};
  });
  supplies = enumerate("CIM_PowerSupply", &st);
  ASSERT_EQ(supplies.size(), 2u);
  // EnabledState follows the chassis power and drops from 2 to 3, while the OperationalStatus of
  // the healthy supply stays 2.
  EXPECT_EQ(u16(supplies[0], "EnabledState"), 3);
  EXPECT_EQ(ints(supplies[0], "OperationalStatus"), std::vector<long long>{2});
  EXPECT_EQ(ints(supplies[1], "OperationalStatus"), std::vector<long long>{6});
  for (const CMPIInstance *s : supplies) EXPECT_EQ(u16(s, "HealthState"), 0);

  // A chassis status that cannot be read leaves that supply its keys only.
  fail("LIBIPMI_HL_GetChassisStatus", bmcsim::FaultMode::kTimeout, 0, 1);
  supplies = enumerate("CIM_PowerSupply", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(supplies.size(), 2u);
  // Each supply reads the chassis status for itself and the fault covers one call, so only the
  // first supply is reduced. The count separates properties that were left out from those
  // published as zero.
  EXPECT_EQ(CMGetPropertyCount(supplies[0], nullptr), 8u) << "keys and the four zero integers";
  EXPECT_FALSE(has(supplies[0], "OperationalStatus"));
  EXPECT_FALSE(has(supplies[0], "ElementName"));
  EXPECT_EQ(u16(supplies[0], "EnabledState"), 0);
  // The second supply's read succeeds, which shows that one supply's failure does not end the
  // enumeration or spoil the records after it.
  EXPECT_EQ(prop(supplies[1], "ElementName"), "PowerSupply 2");
}

TEST_F(Devices, PowerSupplyKeysThatDoNotParse) {
  const struct {
    const char *device_id;
    bool found;
  } gets[] = {{"10:2:2", true},   {"10:2", false}, {"10:1:2", false}, {"a:b:c", false},
              {"10:2:2x", false}, {"", false},     {"10:2:3", false}};
  // "10:1:2" and "10:2:3" have three valid numbers but name no supply, since the last two must
  // agree; the others fail in the parsing itself.
  for (const auto &g : gets) {
    om::Status st;
    const CMPIInstance *got = get(host_device_path("CIM_PowerSupply", g.device_id), &st);
    EXPECT_EQ(got != nullptr, g.found) << g.device_id;
    if (got) {
      EXPECT_EQ(prop(got, "ElementName"), "PowerSupply 2");
    }
  }
  // Empty fields are skipped, so "::1:::2:3" reads as 1, 2, 3, and anything after a third number
  // is ignored. A trailing blank, a letter or a number too large for 32 bits fails the whole text.
  const struct {
    const char *text;
    int rc;
    int32_t first, second, third;
  } parses[] = {{"1:2:3", 0, 1, 2, 3},   {"::1:::2:3", 0, 1, 2, 3},
                {"1:2:3:4", 0, 1, 2, 3}, {"-1:2:3", 0, -1, 2, 3},
                {"1:2", -1, 0, 0, 0},    {"1:x:3", -1, 0, 0, 0},
                {"1:2:3 ", -1, 0, 0, 0}, {"99999999999:1:1", -1, 0, 0, 0},
                {"", -1, 0, 0, 0}};
  for (const auto &p : parses) {
    // The outputs start at 0, so a failed parse that had stored some of its numbers would show:
    // "1:x:3" must leave all three at 0 although its first field is valid.
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(ParseDeviceID(p.text, &a, &b, &c), p.rc) << p.text;
    EXPECT_EQ(a, p.first) << p.text;
    EXPECT_EQ(b, p.second) << p.text;
    EXPECT_EQ(c, p.third) << p.text;
  }
  EXPECT_EQ(ParseDeviceID(nullptr, nullptr, nullptr, nullptr), -1);
  // Each output pointer may be null, so the function can be used just to check a DeviceID. A null
  // text is an error.
  EXPECT_EQ(ParseDeviceID("4:5:6", nullptr, nullptr, nullptr), 0);
}

// Which sensor rows watch which devices, compact against full rows.
TEST_F(Devices, SensorsAreAssociatedByTheirRows) {
  json fan_speed = sdr("32.4.29.1.01.99", 4, 29, 1, 4, 1, "FAN1");
  json supply_fan = sdr("32.5.10.1.01.99", 5, 10, 1, 4, 1, "PSU1 Fan", 32, 0);
  json supply_status = sdr("32.6.10.1.6f.0", 6, 10, 1, 8, 0x6F, "PSU1 Status");
  // The two fan rows are in both tables but the supply's status row is only in the compact one, so
  // each sensor class can be tested against its own table.
  seed_store({{"compact_sdr", {fan_speed, supply_fan, supply_status}},
              {"full_sdr", {fan_speed, supply_fan}}});
  // CIM_Sensor is looked up in the compact rows and CIM_NumericSensor in the full ones. That is
  // why the same supply fan is 29:5:32:0:Fan for one class and 29:5:0:32:Fan for the other. A
  // supply is matched by the form 0:1:PowerSupply and not by 10:1:1, the form its own class
  // publishes. Class names are compared ignoring case.
  const struct {
    const char *sensor_class, *sensor_id, *device_class, *device_id;
    int associated;
  } cases[] = {
      {"CIM_Sensor", "32.4.29.1.01.99", "CIM_Fan", "29:1:Fan", 0},
      {"CIM_NumericSensor", "32.4.29.1.01.99", "CIM_Fan", "29:1:Fan", 0},
      {"CIM_Sensor", "32.4.29.1.01.99", "cim_fan", "29:1:Fan", 0},
      {"cim_numericSENSOR", "32.4.29.1.01.99", "CIM_Fan", "29:1:Fan", 0},
      {"CIM_Sensor", "32.4.29.1.01.99", "CIM_Fan", "29:2:Fan", -1},
      {"CIM_Sensor", "32.4.29.1.01.99", "CIM_Fan", "29:1:4:Fan", -1},
      {"CIM_Sensor", "32.5.10.1.01.99", "CIM_Fan", "29:5:32:0:Fan", 0},
      {"CIM_NumericSensor", "32.5.10.1.01.99", "CIM_Fan", "29:5:0:32:Fan", 0},
      {"CIM_NumericSensor", "32.5.10.1.01.99", "CIM_Fan", "29:5:32:0:Fan", -1},
      {"CIM_Sensor", "32.6.10.1.6f.0", "CIM_PowerSupply", "0:1:PowerSupply", 0},
      {"CIM_Sensor", "32.6.10.1.6f.0", "CIM_PowerSupply", "10:1:1", -1},
      {"CIM_Sensor", "32.6.10.1.6f.0", "CIM_Chassis", "0:1:PowerSupply", -1},
      {"CIM_Card", "32.6.10.1.6f.0", "CIM_PowerSupply", "0:1:PowerSupply", -1},
      {"CIM_Sensor", "no such sensor", "CIM_Fan", "29:1:Fan", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.sensor_class) + " " + c.sensor_id + " / " + c.device_class + " " +
                 c.device_id);
    EXPECT_EQ(
        IsAssociated(instance(c.sensor_class, c.sensor_id), instance(c.device_class, c.device_id)),
        c.associated);
  }
  EXPECT_EQ(IsAssociated(nullptr, instance("CIM_Fan", "29:1:Fan")), -1);

  // Only the table of the sensor's own class is read: one that cannot be
  // read fails its own class's sensors alone.
  const struct {
    const char *spoilt_table, *spoilt_class, *other_class;
  } spoilt[] = {{"full_sdr", "CIM_NumericSensor", "CIM_Sensor"},
                {"compact_sdr", "CIM_Sensor", "CIM_NumericSensor"}};
  for (const auto &c : spoilt) {
    SCOPED_TRACE(c.spoilt_table);
    // The table is unreadable only while this object lives. The second round depends on that,
    // because it needs the full table of the first round to be readable again.
    Unreadable table(*this, c.spoilt_table);
    CMPIInstance *fan = instance("CIM_Fan", "29:1:Fan");
    // The sensor ID is in both tables, so the different answers can come only from which table was
    // read.
    EXPECT_EQ(IsAssociated(instance(c.other_class, "32.4.29.1.01.99"), fan), 0);
    EXPECT_EQ(IsAssociated(instance(c.spoilt_class, "32.4.29.1.01.99"), fan), -1);
  }
}

// The health of a device is the highest of each column over its discrete
// sensors; its numeric sensors are not looked at.
TEST_F(Devices, DeviceHealthFromItsSensors) {
  // The starting value 7 is a marker: no state maps to it as a HealthState, so finding it
  // afterwards shows that a failed call left the output alone.
  int32_t health = 7, status = 7;
  const CMPIInstance *fan = find("CIM_Fan", "DeviceID", "29:2:Fan");
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(health_of(fan, &health, &status), -1) << "its speed sensor is a numeric one";
  EXPECT_EQ(health, 7);
  EXPECT_EQ(status, 7);

  // PSU1 present (5, 2) while its input power is above its upper critical
  // threshold (a numeric sensor, whose state maps to 15, 3).
  reseed_bmc([](json &bmc) {
    // 820 is above the upper critical threshold of the input power sensor. If numeric sensors
    // counted, the result would be raised to 15 and 3 instead of staying at 5 and 2.
    sensor(bmc, 17)["nominal"] = 820;
    sensor(bmc, 17)["variation"] = 0;
  });
  CMPIInstance *supply = instance("CIM_PowerSupply", "0:1:PowerSupply");
  health = status = 0;
  EXPECT_EQ(health_of(supply, &health, &status), 0);
  EXPECT_EQ(health, 5);
  EXPECT_EQ(status, 2);

  // PSU1 absent: presence deasserted (10, 12).
  reseed_bmc([](json &bmc) {
    // With no state asserted the presence sensor reads "Presence detected Deassert", which the
    // state table maps to 10 and 12. Sensor 17 is set high again so that the numeric sensor is
    // still there to be ignored.
    sensor(bmc, 5)["asserted_states"] = json::array();
    sensor(bmc, 17)["nominal"] = 820;
    sensor(bmc, 17)["variation"] = 0;
  });
  health = status = 0;
  EXPECT_EQ(health_of(supply, &health, &status), 0);
  EXPECT_EQ(health, 10);
  EXPECT_EQ(status, 12);
  // A caller may pass in a value gathered from other devices: 30 is above the 10 found here and
  // must survive, so results can be accumulated over several calls.
  health = 30;
  status = 0;
  EXPECT_EQ(health_of(supply, &health, &status), 0);
  EXPECT_EQ(health, 30) << "outputs are only raised";

  // States are read ignoring their letter case.
  CapitalStatesBroker capitals;
  health = status = 0;
  // The sensor instances now made carry "PRESENCE DETECTED DEASSERT", while the table spells it in
  // mixed case. An exact comparison would find no row and the result would differ from 10 and 12.
  EXPECT_EQ(PH_DeviceInstance(capitals.get(), nullptr, nullptr, supply, nullptr, &health, &status),
            0);
  EXPECT_EQ(health, 10);
  EXPECT_EQ(status, 12);

  // The numeric sensors' rows are not needed; without the discrete ones'
  // there is no health.
  {
    // The inner blocks limit how long each table stays unreadable, so that the two cases do not
    // overlap.
    Unreadable full_rows(*this, "full_sdr");
    health = status = 0;
    EXPECT_EQ(health_of(supply, &health, &status), 0);
    EXPECT_EQ(health, 10);
    EXPECT_EQ(status, 12);
  }
  {
    Unreadable compact_rows(*this, "compact_sdr");
    health = status = 7;
    EXPECT_EQ(health_of(supply, &health, &status), -1);
    EXPECT_EQ(health, 7);
    EXPECT_EQ(status, 7);
  }

  // Devices without sensors, and no sensors at all: -1, outputs untouched.
  health = status = 7;
  // Entity 29:9 has no sensor row. The next case uses the DeviceID of a real fan under a class
  // that is not a sensor's device, so the class must be checked as well as the ID.
  EXPECT_EQ(health_of(instance("CIM_Fan", "29:9:Fan"), &health, &status), -1);
  EXPECT_EQ(health_of(instance("CIM_Chassis", "29:1:Fan"), &health, &status), -1);
  // An empty store has no sensor rows, so the supply that had a health above now has none.
  seed_store({});
  EXPECT_EQ(health_of(supply, &health, &status), -1);
  EXPECT_EQ(health, 7);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(PH_DeviceInstance(om::broker(), nullptr, nullptr, supply, nullptr, nullptr, &status),
            -1);
}

// Every row of the table: each CurrentState text with the HealthState and
// OperationalStatus it maps to, listed by those two values.
TEST(DeviceHealthTable, EveryRowMapsItsStateToItsValues) {
  // The expected values are written out here independently of the table under test. A new or
  // changed row must be entered here as well, under its pair of values, or the test fails.
  const struct {
    int32_t health, status;
    std::vector<const char *> states;
  } groups[] = {
      {0,
       0,
       {"Unknown", "State Deasserted", "State Asserted", "D0 Power State", "D1 Power State",
        "D2 Power State", "D3 Power State"}},
      {0, 2, {"transition to In Test"}},
      {5,
       2,
       {"Good",
        "Transition to Active",
        "Predictive Failure deasserted",
        "Limit Not Exceeded",
        "Performance Met",
        "transition to OK",
        "Monitor",
        "Informational",
        "Device Inserted/Device Present",
        "Device Enabled",
        "transition to Running",
        "transition to On Line",
        "transition to Power Save",
        "Fully Redundant",
        "Non-redundant:Sufficient Resources from Redundant",
        "Presence detected Assert",
        "Power Supply Failure detected Deassert",
        "Predictive Failure Deassert",
        "Power Supply input lost (AC/DC) Deassert",
        "Power Supply input lost or out-of-range Deassert",
        "Power Supply input out-of-range - but present Deassert",
        "Configuration error Deassert",
        "Power Off/Power Down Deassert",
        "Power Cycle Assert",
        "Power Cycle Deassert",
        "240VA Power Down Deassert",
        "Interlock Power Down Deassert",
        "AC lost Deassert",
        "Soft Power Control Failure Deassert",
        "Power Unit Failure detected Deassert",
        "Entity Present Assert",
        "Entity Absent Deassert",
        "Entity Disabled Deassert",
        "Normal"}},
      {5, 4, {"Non-redundant:Sufficient Resources from Insufficient Resources"}},
      {5, 9, {"Transition to Idle"}},
      {10, 2, {"Power Supply input out-of-range - but present Assert"}},
      {10,
       3,
       {"Performance Lags", "transition to Degraded", "Redundancy Degraded",
        "Redundancy Degraded from Fully Redundant", "Redundancy Degraded from Non Redundant"}},
      {10, 4, {"Transition to Busy", "Non-redundant:Insufficient Resources"}},
      {10, 5, {"Predictive Failure asserted", "Predictive Failure Assert"}},
      {10, 6, {"Install Error"}},
      {10, 9, {"transition to Power Off"}},
      {10,
       12,
       {"Device Removed/Device Absent", "Presence detected Deassert", "Entity Present Deassert",
        "Entity Absent Assert"}},
      {10,
       13,
       {"transition to Off Line", "transition to Off Duty", "Power Off/Power Down Assert",
        "240VA Power Down Assert", "Interlock Power Down Assert"}},
      {10, 15, {"Device Disabled", "Entity Disabled Assert"}},
      {15,
       3,
       {"Lower Non-Critical", "Upper Non-Critical", "transition to Non-Critical from OK",
        "transition to Non-Critical from more severe"}},
      {15, 4, {"Limit Exceeded"}},
      {15, 6, {"Bad", "Redundancy Lost", "Configuration error Assert"}},
      {20,
       6,
       {"Power Supply Failure detected Assert", "Power Supply input lost (AC/DC) Assert",
        "Power Supply input lost or out-of-range Assert", "AC lost Assert",
        "Soft Power Control Failure Assert", "Power Unit Failure detected Assert"}},
      {25,
       6,
       {"Lower Critical", "Upper Critical", "transition to Critical from less severe",
        "transition to Critical from Non-recoverable"}},
      {30,
       7,
       {"Lower Fatal", "Upper Fatal", "transition to Non-recoverable from less severe",
        "transition to Non-recoverable"}},
  };
  // Both sides are keyed by the state text, so the order of the table's rows does not matter. Rows
  // with the same text would merge here, which is why repeats are checked separately in the next
  // test.
  std::map<std::string, std::pair<int32_t, int32_t>> expected, table;
  for (const auto &g : groups)
    for (const char *state : g.states) expected[state] = {g.health, g.status};
  for (const LogDevHealthState &row : logdev_health_state_mapping)
    table[row.state] = {row.HealthState, row.OperationalStatus};
  for (const auto &[state, values] : expected) {
    auto row = table.find(state);
    if (row == table.end()) {
      ADD_FAILURE() << "no row for " << state;
      // Skips to the next state, since row is the end iterator here and must not be dereferenced
      // or erased.
      continue;
    }
    EXPECT_EQ(row->second, values) << state;
    // Each row found is taken out, so that what is left after the loop is exactly the rows nobody
    // expected.
    table.erase(row);
  }
  for (const auto &[state, values] : table) ADD_FAILURE() << "a row too many: " << state;
}

TEST(DeviceHealthTable, EveryStateOnce) {
  std::set<std::string> seen;
  for (const LogDevHealthState &row : logdev_health_state_mapping) {
    // insert reports false for a text already seen, which catches a repeated state that the map
    // comparison above cannot notice.
    EXPECT_TRUE(seen.insert(row.state).second) << row.state;
    EXPECT_EQ(row.HealthState % 5, 0) << row.state;
  }
  // The count matches the 89 states listed in the groups above, so adding or removing a state
  // means changing both tests.
  EXPECT_EQ(seen.size(), 89u);
}

}  // namespace
