// The sensor module in-process: the firmware file reader, the rows and
// their columns from the simulated BMC's all-sensor reading, the ten-second
// refresh and what a failing BMC or a silent sensor leaves behind.  The agent side (handlers,
// iterator, registrations) is driven through a real snmpd in
// SnmpAgentTest.cpp.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "bmc/sleep.h"
#include "bmcsim/bmcsim.h"
#include "test_root.h"
#include "zoqMibModule.h"

namespace {

using nlohmann::json;

// Three sensors whose columns are known exactly: readings do not move
// (variation 0), and the values fit single precision.
json sensors_fixture() {
  json server = json::parse(
      std::ifstream(testing_support::TestRoot::source_dir() / "fixtures/default/bmc.json"));
  server["sensors"] = json::parse(R"([
      {"number": 1, "name": "Board Temp", "type": "temperature", "unit": "degrees C",
       "factors": {"m": 1, "b": -20, "k1": 0, "k2": -1}, "nominal": -1.5, "variation": 0,
       "thresholds": {"lower_critical": -1.5, "lower_non_critical": 0.5,
                      "upper_non_critical": 4, "upper_critical": 5}},
      {"number": 2, "name": "Far Off", "type": "voltage", "unit": "volts",
       "factors": {"m": 1, "b": 0, "k1": 0, "k2": 0}, "nominal": 10, "variation": 0,
       "thresholds": {"lower_critical": -3000000, "upper_critical": 3000000}},
      {"number": 5, "name": "PSU Status", "type": "power_supply", "reading_type": "0x6F",
       "asserted_states": [0, 3], "possible_states": [0, 1, 3]}
    ])");
  return server;
}

class SensorMibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("BMC_TIME_OFFSET");
    seed(sensors_fixture());
  }
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    sensorTableDestructor();
    unsetenv("BMC_TIME_OFFSET");
  }

  void seed(const json &fixture) {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  }
  // Moves the module's clock on, as a request that much later would see it.
  void later(int seconds) {
    offset_ += seconds;
    setenv("BMC_TIME_OFFSET", std::to_string(offset_).c_str(), 1);
  }
  // The rows by index, after a walk of the table begins.
  std::map<int, SensorTableRow> walk() {
    void *loop = nullptr, *data = nullptr;
    netsnmp_variable_list index{};
    std::map<int, SensorTableRow> rows;
    for (auto *v = sensorTable_get_first_data_point(&loop, &data, &index, nullptr); v;
         v = sensorTable_get_next_data_point(&loop, &data, &index, nullptr)) {
      auto *row = static_cast<SensorTableRow *>(data);
      EXPECT_EQ(*v->val.integer, row->sensorNumber);
      rows[row->sensorNumber] = *row;
    }
    return rows;
  }
  static std::string text(const char *value, int32_t length) { return std::string(value, length); }

  testing_support::TestRoot root_;
  int offset_ = 0;
};

TEST_F(SensorMibTest, RowsCarryEveryColumnOfTheReading) {
  auto rows = walk();
  ASSERT_EQ(rows.size(), 3u);
  const SensorTableRow &t = rows.at(1);
  EXPECT_EQ(text(t.sensorName, t.sensorName_len), "Board Temp");
  EXPECT_EQ(text(t.sensorType, t.sensorType_len), "0x1");
  // -1.5 x 1000 = -1500, shown as its 32-bit two's complement.
  EXPECT_EQ(text(t.sensorReading, t.sensorReading_len), "0xfffffa24");
  EXPECT_EQ(text(t.sensorState, t.sensorState_len), "0x3")
      << "below the lower non-critical threshold, at the critical one";
  EXPECT_EQ(t.sensorUpperCritical, 5000);
  EXPECT_EQ(t.sensorUpperNonCritical, 4000);
  EXPECT_EQ(t.sensorLowerNonCritical, 500);
  EXPECT_EQ(t.sensorLowerCritical, -1500);

  // Thresholds beyond the int32 range of thousandths saturate.
  EXPECT_EQ(rows.at(2).sensorUpperCritical, INT_MAX);
  EXPECT_EQ(rows.at(2).sensorLowerCritical, INT_MIN);

  const SensorTableRow &psu = rows.at(5);
  EXPECT_EQ(text(psu.sensorType, psu.sensorType_len), "0x8");
  EXPECT_EQ(text(psu.sensorState, psu.sensorState_len), "0x9") << "states 0 and 3 asserted";
  EXPECT_EQ(text(psu.sensorReading, psu.sensorReading_len), "0x0");
}

TEST_F(SensorMibTest, ReadingIsSharedForTenSecondsThenRowsFollowTheBmc) {
  ASSERT_EQ(walk().size(), 3u);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetAllSensorReadings"), 1);

  // The BMC loses sensor 2 and gains sensor 9.
  json changed = sensors_fixture();
  changed["sensors"].erase(1);
  changed["sensors"].push_back(json::parse(
      R"({"number": 9, "name": "New Fan", "type": "fan", "unit": "rpm", "nominal": 64,
          "variation": 0, "thresholds": {}})"));
  seed(changed);

  // (Eight seconds on the module's clock leave a second of real time for
  // the test itself.)
  later(8);
  auto rows = walk();
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetAllSensorReadings"), 0)
      << "within ten seconds, the old reading still answers";
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows.count(2));

  later(2);
  rows = walk();
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetAllSensorReadings"), 1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows.count(2)) << "a sensor that is gone loses its row";
  ASSERT_TRUE(rows.count(9)) << "a sensor that appeared gets one";
  EXPECT_EQ(text(rows.at(9).sensorName, rows.at(9).sensorName_len), "New Fan");
}

TEST_F(SensorMibTest, BmcNotReadyAtStartLeavesNoRowsUntilItAnswers) {
  bmcsim::Fault fault{"LIBIPMI_HL_GetSensorCount", bmcsim::FaultMode::kCompletionCode, 0xD5, -1};
  ASSERT_TRUE(bmcsim::set_fault(fault));
  EXPECT_EQ(update_sensor_table_content(nullptr, 0), -1);
  EXPECT_TRUE(walk().empty());

  ASSERT_TRUE(bmcsim::clear_faults());
  later(5);
  EXPECT_TRUE(walk().empty()) << "the failed attempt counts for the ten seconds";
  later(5);
  EXPECT_EQ(walk().size(), 3u);
}

TEST_F(SensorMibTest, FailedRefreshKeepsTheLastReading) {
  ASSERT_EQ(walk().size(), 3u);
  bmcsim::Fault fault{"LIBIPMI_HL_GetAllSensorReadings", bmcsim::FaultMode::kFail, -1, -1};
  ASSERT_TRUE(bmcsim::set_fault(fault));
  later(10);
  EXPECT_EQ(read_sdr(), SNMP_ERR_GENERR);
  later(10);
  auto rows = walk();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(1).sensorLowerCritical, -1500);

  // A row's live columns refresh from the kept reading, untouched.
  void *loop = nullptr, *data = nullptr;
  netsnmp_variable_list index{};
  sensorTable_get_first_data_point(&loop, &data, &index, nullptr);
  auto *row = static_cast<SensorTableRow *>(data);
  ASSERT_NE(row, nullptr);
  SensorTableRow before = *row;
  EXPECT_EQ(update_sensor_table_content(row, 4), 0);
  EXPECT_EQ(text(row->sensorReading, row->sensorReading_len),
            text(before.sensorReading, before.sensorReading_len));
}

unsigned long long g_waited_us = 0;
void count_wait(unsigned long us) { g_waited_us += us; }

// One sensor that does not answer costs the reading its short time-out (the
// agent answers nothing else meanwhile), not the 30 s of a command, and
// leaves every other row as it was read.
TEST_F(SensorMibTest, SilentSensorCostsItsOwnTimeOutAndItsOwnRowOnly) {
  g_waited_us = 0;
  bmc_set_sleep_hook(count_wait);
  ASSERT_TRUE(
      bmcsim::set_fault({"IPMICMD_GetSensorReading/1", bmcsim::FaultMode::kTimeout, 0, -1}));
  auto rows = walk();
  EXPECT_EQ(g_waited_us, 2000000ull);
  ASSERT_EQ(rows.size(), 3u);
  const SensorTableRow &silent = rows.at(1);
  EXPECT_EQ(text(silent.sensorName, silent.sensorName_len), "Board Temp");
  EXPECT_EQ(text(silent.sensorReading, silent.sensorReading_len), "0x0");
  EXPECT_EQ(text(silent.sensorState, silent.sensorState_len), "0x0");
  EXPECT_EQ(silent.sensorLowerCritical, -1500) << "the thresholds come from its record";
  EXPECT_EQ(text(rows.at(2).sensorReading, rows.at(2).sensorReading_len), "0x2710");
  EXPECT_EQ(text(rows.at(5).sensorState, rows.at(5).sensorState_len), "0x9");
}

// get_fw_info over firmware files: {file, which, size} -> {result, text}.
TEST_F(SensorMibTest, FirmwareInformationFile) {
  const std::string full =
      "FW_DESC=board firmware\nFW_VERSION=2.14.7\nFW_DATE=Mar 4 2024\nFW_BUILDTIME=10:42:17\n";
  const std::string long_value(300, 'v');
  struct Case {
    const char *what;
    std::string file;  // "-" for no file
    int which;
    int size;
    int result;
    std::string text;
  } cases[] = {
      {"version", full, 0, 256, 0, "2.14.7"},
      {"date and time", full, 1, 256, 0, "Mar 4 2024 10:42:17"},
      {"only a build time", "FW_BUILDTIME=12:00\n", 1, 256, 0, " 12:00"},
      {"only a date, no newline", "FW_DATE=Mar 4 2024", 1, 256, 0, "Mar 4 2024 "},
      {"no version line", "FW_DATE=Mar 4 2024\n", 0, 256, -1, ""},
      {"empty version", "FW_VERSION=\nFW_VERSION=2\n", 0, 256, -1, ""},
      {"neither date nor time", "FW_VERSION=2\n", 1, 256, -1, ""},
      {"value cut at 255", "FW_VERSION=" + long_value + "\n", 0, 512, 0, long_value.substr(0, 255)},
      {"small buffer", full, 0, 4, 0, "2.1"},
      {"unknown which", full, 2, 256, -1, ""},
      {"no file", "-", 0, 256, -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_.path() / "proc/hexaloom/Helper/FwInfo");
    if (c.file != "-") root_.write("/proc/hexaloom/Helper/FwInfo", c.file);
    char buffer[512];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(get_fw_info(c.which, buffer, c.size), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(buffer), c.text);
    }
  }
  root_.write("/proc/hexaloom/Helper/FwInfo", full);
  EXPECT_EQ(get_fw_info(0, nullptr, 256), -1);
  char one[1];
  EXPECT_EQ(get_fw_info(0, one, 0), -1);
}

}  // namespace
