// A fresh system root with the default simulated server seeded into it, for
// the network libraries' tests, and a local session on it.

#ifndef NETCFG_TESTS_SIM_ROOT_H
#define NETCFG_TESTS_SIM_ROOT_H

#include <gtest/gtest.h>

#include <string>

#include "bmcsim/bmcsim.h"
#include "libbmccmd.h"
#include "test_root.h"

class SimRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
  }
  void TearDown() override { LIBIPMI_CloseSession(&session_); }

  testing_support::TestRoot root_;
  IPMISession session_{};
};

#endif  // NETCFG_TESTS_SIM_ROOT_H
