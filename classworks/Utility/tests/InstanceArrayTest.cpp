// PH_GetInstArray: lookup by name and the 180-second cache of the slow
// classes, with time shifted through BMC_TIME_OFFSET instead of waited.

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "InstanceArray.h"
#include "om/broker.h"
#include "om/scope.h"
#include "test_root.h"

namespace {

using testing_support::TestRoot;

// The cache outlives each test, so every test starts a fresh clock far
// from the others' (each step of 1000 s expires whatever came before).
long g_clock = 1000000;

// Each test steers PH_GetInstArray through three outside controls: the clock offset, the cache
// switch in the build options, and the failure variable of the test library. What it did is then
// read from that library's fetch counter.
class InstanceArray : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.link_library("libcwtest.so", "libClassWorks.so");
    root_.link_library("libclassquery.so", "libclassquery.so");
    // Set again for each test, because CacheOffFetchesEveryTime leaves the cache switched off.
    cache(true);
    advance(1000);
    unsetenv("TEST_SENSOR_FAIL");
    // dlopen gives a file that is already loaded the same copy, so the counter read here is the
    // one the provider calls increase. The handle also keeps that copy loaded until TearDown.
    test_lib_ = dlopen((TestRoot::build_dir() / "testlib/libcwtest.so").c_str(), RTLD_NOW);
    ASSERT_NE(test_lib_, nullptr);
    fetches_ = reinterpret_cast<int (*)()>(dlsym(test_lib_, "cwtest_sensor_fetches"));
    ASSERT_NE(fetches_, nullptr);
  }
  void TearDown() override {
    unsetenv("BMC_TIME_OFFSET");
    unsetenv("TEST_SENSOR_FAIL");
    dlclose(test_lib_);
  }
  // PH_Init has to follow the write, so that the new setting is the one taken up.
  void cache(bool on) {
    root_.write("/etc/buildopts.conf", on ? "instance_cache=1\n" : "instance_cache=0\n");
    PH_Init();
  }
  // The variable holds the total offset, not the step, and the clock only moves forward. Going
  // back could make rows of earlier tests look fresh again.
  static void advance(long seconds) {
    g_clock += seconds;
    setenv("BMC_TIME_OFFSET", std::to_string(g_clock).c_str(), 1);
  }
  CMPIArray *fetch(const char *cls) {
    CMPIObjectPath *p = CMNewObjectPath(om::broker(), "root/cimv2", cls, nullptr);
    return PH_GetInstArray(p, om::broker(), nullptr, nullptr);
  }

  TestRoot root_;
  om::RequestScope scope_;
  void *test_lib_ = nullptr;
  int (*fetches_)() = nullptr;
};

TEST_F(InstanceArray, CachedClassIsFetchedOnceIn180Seconds) {
  // The counter keeps running across tests, so only differences from a starting value mean
  // anything.
  int before = fetches_();
  CMPIArray *first = fetch("CIM_Sensor");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CMGetArrayCount(first, nullptr), 2u);
  advance(179);
  root_.write("/etc/classquery.conf", "CIM_Sensor Sensor\n");  // finds the lower-case name
  CMPIArray *second = fetch("cim_sensor");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first) << "a clone, not the cache's own array";
  EXPECT_EQ(CMGetArrayCount(second, nullptr), 2u);
  EXPECT_EQ(fetches_() - before, 1) << "lower case shares the row; within 180 s no fetch";
  // The age is now 179 + 1 = 180 s. A row is therefore served while its age is below 180 and
  // fetched again at exactly 180.
  advance(1);
  ASSERT_NE(fetch("CIM_Sensor"), nullptr);
  EXPECT_EQ(fetches_() - before, 2) << "at 180 s the class is asked again";
  CMRelease(second);
}

TEST_F(InstanceArray, CacheOffFetchesEveryTime) {
  cache(false);
  int before = fetches_();
  fetch("CIM_Sensor");
  fetch("CIM_Sensor");
  EXPECT_EQ(fetches_() - before, 2);
}

// The 200 s step makes the row stale, and both failing calls still reach the library: 1 + 2 = 3
// fetches. A failure is thus neither remembered nor hidden behind the stale array.
TEST_F(InstanceArray, FailedFetchKeepsTheOldArray) {
  int before = fetches_();
  ASSERT_NE(fetch("CIM_Sensor"), nullptr);
  advance(200);
  setenv("TEST_SENSOR_FAIL", "1", 1);
  EXPECT_EQ(fetch("CIM_Sensor"), nullptr);
  EXPECT_EQ(fetch("CIM_Sensor"), nullptr) << "the old array is too old: fetched anew, and fails";
  unsetenv("TEST_SENSOR_FAIL");
  EXPECT_EQ(fetches_() - before, 3);
}

TEST_F(InstanceArray, UncachedClassesAndLookupFailures) {
  CMPIArray *a = fetch("CIM_TestUncached");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CMGetArrayCount(a, nullptr), 3u);
  EXPECT_EQ(fetch("CIM_NoSuchClass"), nullptr);
  EXPECT_EQ(fetch("ABC"), nullptr);
  // No library class carries this name; the mapping sends it to TestUncached, hence the same three
  // elements as above.
  root_.write("/etc/classquery.conf", "VEND_Gadget TestUncached\n");
  CMPIArray *mapped = fetch("VEND_Gadget");
  ASSERT_NE(mapped, nullptr) << "the class-query library names the provider";
  EXPECT_EQ(CMGetArrayCount(mapped, nullptr), 3u);
}

TEST_F(InstanceArray, OemClassIsNeverCached) {
  root_.link_library("libcwoemtest.so", "libOEMClassWorks.so");
  void *oem = dlopen((TestRoot::build_dir() / "testlib/libcwoemtest.so").c_str(), RTLD_NOW);
  ASSERT_NE(oem, nullptr);
  auto oem_calls = reinterpret_cast<int (*)()>(dlsym(oem, "cwoemtest_sensor_calls"));
  ASSERT_NE(oem_calls, nullptr);
  // Both counters are needed: one shows that the OEM library answered twice, the other that the
  // base library was not asked at all.
  int before = fetches_(), oem_before = oem_calls();
  EXPECT_NE(fetch("CIM_Sensor"), nullptr);
  EXPECT_NE(fetch("CIM_Sensor"), nullptr);
  EXPECT_EQ(oem_calls() - oem_before, 2) << "the OEM library answers every call";
  EXPECT_EQ(fetches_() - before, 0);
  dlclose(oem);
}

// Thread 0 moves the clock ten times (i = 0, 20, up to 180), each time by 200 s and so past the
// 180 s limit. The other threads read meanwhile, and each must get a complete array of two.
TEST_F(InstanceArray, ConcurrentReadersShareTheRowSafely) {
  ASSERT_NE(fetch("CIM_Sensor"), nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      // Each reader opens a scope of its own; the fixture's was made on the main thread.
      om::RequestScope scope;
      for (int i = 0; i < 200; ++i) {
        if (t == 0 && i % 20 == 0) advance(200);  // forces replacements under the readers
        CMPIArray *a = fetch("CIM_Sensor");
        // Failures are only counted here and judged once, after all the threads have joined.
        if (!a || CMGetArrayCount(a, nullptr) != 2u) ++failures;
      }
    });
  for (auto &r : readers) r.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
