// Live sensors: readings that move within their bounds, threshold and
// discrete states, the all-sensor reading and its record layout.

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "sim_test.h"

namespace {

// Reads the simulated sensors one at a time and all at once, checking values, states and the byte
// layout of the records. Bounds for live readings are worked out from the fixture that seeds the
// BMC, with to_value turning raw counts into units; a test that needs a fixed reading changes the
// fixture and reseeds. Commands address sensors by number, from 1, while the fixture's array
// starts at 0, so sensors[3] is number 4. The all-sensor reading depends on a count asked for
// earlier on the same session.
class BmccmdSensorsTest : public SimTest {
 protected:
  // Clears the reply first, so callers may pass an uninitialised struct and no check can pass on
  // values from an earlier read. The result is handed back unchecked because some tests expect a
  // failure.
  int read(uint8_t number, GetSensorReadingRes_T *r) {
    GetSensorReadingReq_T request{number};
    *r = GetSensorReadingRes_T{};
    return IPMICMD_GetSensorReading(&session_, &request, r, 30);
  }
};

// The IPMI linear conversion, (M * raw + B * 10^K1) * 10^K2. With M 6, B 0 and K2 -2, raw 200
// gives 12.0.
double to_value(const nlohmann::json &sensor, uint8_t raw) {
  const auto &f = sensor["factors"];
  return (f["m"].get<double>() * raw + f["b"].get<double>() * std::pow(10, f["k1"].get<int>())) *
         std::pow(10, f["k2"].get<int>());
}

TEST_F(BmccmdSensorsTest, AnalogReadingsMoveWithinTheirBounds) {
  const auto fixture = default_fixture();
  for (const auto &sensor : fixture["sensors"]) {
    if (sensor.contains("reading_type")) continue;  // discrete
    SCOPED_TRACE(sensor["name"].get<std::string>());
    double nominal = sensor["nominal"], variation = sensor["variation"];
    // The worth of one raw count; B cancels out in the difference. A reading is rounded to a whole
    // count, so it may lie up to half a step outside the bounds: 0.03 V where a count is 0.06 V.
    double step = to_value(sensor, 1) - to_value(sensor, 0);
    std::set<int> raws;
    // One reading could not show movement, so the raw values are gathered in a set that must end
    // up with at least two.
    for (int i = 0; i < 60; ++i) {
      GetSensorReadingRes_T r;
      ASSERT_EQ(read(sensor["number"].get<uint8_t>(), &r), 0);
      EXPECT_EQ(r.CompletionCode, 0);
      EXPECT_EQ(r.Flags & LIBIPMI_READING_UNAVAILABLE, 0);
      double value = to_value(sensor, r.SensorReading);
      EXPECT_GE(value, nominal - variation - step / 2);
      EXPECT_LE(value, nominal + variation + step / 2);
      EXPECT_EQ(r.ComparisonStatus, 0) << "near nominal, no threshold is crossed";
      raws.insert(r.SensorReading);
    }
    EXPECT_GE(raws.size(), 2u) << "a live sensor moves";
  }
}

TEST_F(BmccmdSensorsTest, ThresholdStatusFollowsTheReading) {
  auto fixture = default_fixture();
  // A reference, so the edits below reach the fixture that is reseeded; a copy would leave the
  // defaults in place. A variation of 0 pins each reading to its nominal value.
  auto &sensors = fixture["sensors"];
  sensors[0]["nominal"] = 90;  // CPU0 Temp: above UNC 85, below UC 92
  sensors[0]["variation"] = 0;
  sensors[1]["nominal"] = 3;  // Inlet Temp: below LNC 5, above LC 0
  sensors[1]["variation"] = 0;
  sensors[3]["nominal"] = 640;  // FAN1: below LNC 1600 and LC 960
  sensors[3]["variation"] = 0;
  reseed(fixture);
  // Status has one bit per threshold: LNC 0, LC 1, UNC 3, UC 4. Events have two, going low and
  // then going high, so LNC going low is bit 0, LC going low bit 2 and UNC going high bit 7. FAN1
  // at 640 is below both lower limits: status 0x01 | 0x02 = 0x03, events 0x01 | 0x04 = 0x05.
  // Sensor 3 is left unchanged as the case with nothing crossed.
  struct Case {
    uint8_t number, status;
    uint8_t events1, events2;
  } cases[] = {
      {1, 0x08, 0x80, 0x00},  // UNC; UNC going high
      {2, 0x01, 0x01, 0x00},  // LNC; LNC going low
      {4, 0x03, 0x05, 0x00},  // LNC and LC; both going low
      {3, 0x00, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.number));
    GetSensorReadingRes_T r;
    ASSERT_EQ(read(c.number, &r), 0);
    EXPECT_EQ(r.ComparisonStatus, c.status);
    GetSensorEventStatusReq_T request{c.number};
    GetSensorEventStatusRes_T events{};
    ASSERT_EQ(IPMICMD_GetSensorEventStatus(&session_, &request, &events, 30), 0);
    EXPECT_EQ(events.AssertionEvents1, c.events1);
    EXPECT_EQ(events.AssertionEvents2, c.events2);
  }
}

TEST_F(BmccmdSensorsTest, DiscreteSensorsReportTheirStates) {
  struct Case {
    uint8_t number, states1, states2;
  } cases[] = {{5, 0x01, 0x00}, {6, 0x80, 0x00}, {7, 0x80, 0x00}};
  for (const Case &c : cases) {
    GetSensorReadingRes_T r;
    ASSERT_EQ(read(c.number, &r), 0);
    // For a discrete sensor the byte that otherwise holds threshold status carries states 0 to 7,
    // and the optional byte the higher ones. 0x80 is thus state 7 alone.
    EXPECT_EQ(r.ComparisonStatus, c.states1) << static_cast<int>(c.number);
    EXPECT_EQ(r.OptionalStatus, c.states2) << static_cast<int>(c.number);
  }
}

TEST_F(BmccmdSensorsTest, UnavailableAndUnknownSensors) {
  auto fixture = default_fixture();
  fixture["sensors"][2]["available"] = false;
  reseed(fixture);
  GetSensorReadingRes_T r;
  // A sensor that exists but has no reading still answers with success, so callers have to test
  // the flag; only an unknown number fails the call.
  ASSERT_EQ(read(3, &r), 0);
  EXPECT_NE(r.Flags & LIBIPMI_READING_UNAVAILABLE, 0);

  int result = read(99, &r);
  EXPECT_EQ(result, LIBIPMI_E_COMPLETION(IPMI_CC_NOT_PRESENT));
  EXPECT_EQ(LIBIPMI_STATUS(result), 1) << "the callers' test for a failed reading";
  EXPECT_EQ(r.CompletionCode, IPMI_CC_NOT_PRESENT);
}

TEST_F(BmccmdSensorsTest, AllSensorReadingsFillTheRecordLayout) {
  const int sensors = static_cast<int>(default_fixture()["sensors"].size());
  int count = 0;
  // The count comes first for two reasons: it sizes the buffer, and the reading call takes no size
  // but relies on the count given to this session.
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session_, &count, 30), 0);
  ASSERT_EQ(count, sensors);
  auto records = std::make_unique<SensorReadingRecord_T[]>(count);
  int written = -1;
  ASSERT_EQ(LIBIPMI_HL_GetAllSensorReadings(&session_, records.get(), &written, 30), 0);
  ASSERT_EQ(written, sensors);
  // Looks at the record through fixed byte offsets instead of members, so a shift in the struct's
  // layout fails here.
  const auto *bytes = reinterpret_cast<const uint8_t *>(&records[2]);  // P12V
  float reading, lc, lnc, unc, uc;
  std::memcpy(&reading, bytes + 28, 4);
  std::memcpy(&uc, bytes + 56, 4);
  std::memcpy(&unc, bytes + 52, 4);
  std::memcpy(&lnc, bytes + 48, 4);
  std::memcpy(&lc, bytes + 44, 4);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 1), "P12V");
  EXPECT_EQ(bytes[23], 0x02) << "voltage";
  // The reading is live and needs a tolerance, while the thresholds below are fixed and compared
  // as exact floats.
  EXPECT_NEAR(reading, 12.0, 0.3);
  EXPECT_FLOAT_EQ(uc, 13.2f);
  EXPECT_FLOAT_EQ(unc, 12.6f);
  EXPECT_FLOAT_EQ(lnc, 11.4f);
  EXPECT_FLOAT_EQ(lc, 10.8f);
  EXPECT_EQ(records[5].SensorNum, 6);
  EXPECT_EQ(records[5].SensorState, 0x80) << "processor presence";
  // Ties position to number: records come in ascending order, without gaps.
  for (int i = 0; i < written; ++i) EXPECT_EQ(records[i].SensorNum, i + 1);
}

TEST_F(BmccmdSensorsTest, AllSensorReadingsNeverWriteMoreThanTheCountReported) {
  // A second session is needed because the count is remembered per session, and this one must
  // never have asked for it.
  IPMISession fresh;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&fresh, "", "", &privilege, 0, 2, 30), 0);
  SensorReadingRecord_T one[1];
  int written = 0;
  EXPECT_EQ(LIBIPMI_HL_GetAllSensorReadings(&fresh, one, &written, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_ILLEGAL_IN_STATE))
      << "no count asked for on this session";
  LIBIPMI_CloseSession(&fresh);

  int count = 0;
  // This count becomes the limit for the reading below, even though the table grows by one row in
  // between.
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session_, &count, 30), 0);
  // A sensor appears between the count and the reading.
  state_exec(
      "INSERT INTO sensors(number, name, sensor_type, reading_type, unit, entity_id, "
      "entity_instance, m, b, k1, k2, nominal, variation, value, states, available) "
      "VALUES(200, 'Late', 1, 1, 1, 0, 0, 1, 0, 0, 0, 20, 0, 20, 0, 1)");
  auto records = std::make_unique<SensorReadingRecord_T[]>(count);
  ASSERT_EQ(LIBIPMI_HL_GetAllSensorReadings(&session_, records.get(), &written, 30), 0);
  EXPECT_EQ(written, count) << "only as many as the buffer was sized for";
  const int before = count;
  // Asking again picks up the added sensor and raises the limit for later readings.
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session_, &count, 30), 0);
  EXPECT_EQ(count, before + 1);
}

TEST_F(BmccmdSensorsTest, AnotherProcessReadsTheSameSensors) {
  // The exit status tells the outcome: 0 for a sensor that was read, 1 for a number that does not
  // exist.
  EXPECT_EQ(run_program("bmccmd-call", {"sensor", "1"}), 0);
  EXPECT_EQ(run_program("bmccmd-call", {"sensor", "42"}), 1);
}

}  // namespace
