// The fixture of cimomd's door tests (cimomd_door_test.cpp: what one
// client can do; cimomd_crowd_test.cpp: many connections and peers): one
// staged root per suite, a daemon with the options each test calls for, a
// valid request that must be answered as it should, and the simulated
// BMC's call log to see what reached it.
#ifndef CIMOM_TESTS_DOOR_FIXTURE_H
#define CIMOM_TESTS_DOOR_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "messages.h"
#include "test_time.h"
#include "testkit.h"

namespace cimom_test {

using Clock = std::chrono::steady_clock;

inline const std::string kNames =
    cimxml_test::imethod("EnumerateInstanceNames",
                         cimxml_test::iparam("ClassName", cimxml_test::class_name("CIM_JobQueue")));
inline const std::string kNamesHeaders =
    "CIMOperation: MethodCall\r\nCIMMethod: EnumerateInstanceNames\r\nCIMObject: root%2Fcimv2\r\n";

// EnumerateInstances of the numeric sensors: a request that reads the
// simulated BMC's sensors, one reading a sensor.
inline const char* const kReading = "IPMICMD_GetSensorReading";
inline const std::string kSensors = cim_post(
    "CIMOperation: MethodCall\r\nCIMMethod: EnumerateInstances\r\nCIMObject: root%2Fcimv2\r\n",
    cimxml_test::imethod(
        "EnumerateInstances",
        cimxml_test::iparam("ClassName", cimxml_test::class_name("CIM_NumericSensor"))));

inline std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Polls the simulated BMC's call log until `command` has run `count` times
// or `limit` (widened by the test time scale) has passed.
inline bool ran_times(const char* command, long long count, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + testing_support::scaled(limit);
  while (bmcsim::call_count(command) < count) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class DoorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      root_ = new StagedRoot();
    } catch (const std::exception& e) {
      setup_error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    delete setup_error_;
    root_ = nullptr;
    setup_error_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(setup_error_, nullptr) << *setup_error_;
    setenv("BMC_SYSROOT", root_->path().c_str(), 1);
  }
  void TearDown() override {
    bmcsim::clear_faults();
    unsetenv("BMC_SYSROOT");
  }

  static std::unique_ptr<Cimomd> daemon(const std::vector<std::string>& args = {}) {
    return std::make_unique<Cimomd>(*root_, args);
  }
  // The readings one enumeration of the sensors makes; the call log is
  // cleared before and after (it may hold an earlier daemon's).
  static long long readings_of_one_enumeration(const Cimomd& d) {
    EXPECT_TRUE(bmcsim::clear_calls());
    EXPECT_EQ(http_status(http_exchange(d.port(), kSensors)), 200);
    const long long readings = bmcsim::call_count(kReading);
    EXPECT_TRUE(bmcsim::clear_calls());
    return readings;
  }
  // A valid request (from `source`, when given), answered as it should be.
  static void expect_served(const Cimomd& d, const std::string& source = "") {
    std::string answer = http_exchange(d.port(), cim_post(kNamesHeaders, kNames),
                                       testing_support::scaled(std::chrono::seconds(10)), source);
    EXPECT_EQ(http_status(answer), 200) << answer.substr(0, 300);
    EXPECT_EQ(cimxml_test::xpath1(http_body(answer), "//KEYBINDING[@NAME='Name']/KEYVALUE"),
              "CLP Service JobQueue");
  }

  static inline StagedRoot* root_ = nullptr;
  static inline std::string* setup_error_ = nullptr;
};

}  // namespace cimom_test

#endif  // CIMOM_TESTS_DOOR_FIXTURE_H
