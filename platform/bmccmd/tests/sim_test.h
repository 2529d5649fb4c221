// What every test of the simulated BMC starts from: a fresh system root in a
// temporary directory (BMC_SYSROOT), the default server seeded into it, and
// a local session open on it.  The root is removed afterwards.

#ifndef BMCCMD_TESTS_SIM_TEST_H
#define BMCCMD_TESTS_SIM_TEST_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bmcsim/bmcsim.h"
#include "libbmccmd.h"
#include "test_root.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The default fixture, to be changed and seeded by a test.
  static nlohmann::json default_fixture();
  void reseed(const nlohmann::json &fixture);

  // One value of the state database (first column of the first row).
  long long state_int(const std::string &sql);
  std::string state_text(const std::string &sql);
  void state_exec(const std::string &sql);

  // Runs a program of the build's bin/ (or a test helper) with the test's
  // root and returns its exit status (-1 when it did not exit normally).
  int run_program(const std::string &name, std::initializer_list<std::string> args);
  // The same in two steps, for programs that run side by side.
  int start_program(const std::string &name, std::initializer_list<std::string> args);
  static int wait_program(int pid);

  std::unique_ptr<testing_support::TestRoot> test_root_;
  std::string root_;  // its path
  IPMISession session_{};
};

#endif  // BMCCMD_TESTS_SIM_TEST_H
