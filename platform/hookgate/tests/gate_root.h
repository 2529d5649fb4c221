// The system root the gate's tests run in: the default simulated server
// seeded into a fresh root, with the virtual-media, SMBIOS and Ethernet
// fixtures and the build features in place, and no real waiting.

#ifndef HOOKGATE_TESTS_GATE_ROOT_H
#define HOOKGATE_TESTS_GATE_ROOT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bmcsim/bmcsim.h"
#include "test_root.h"

class GateRoot : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("BMC_SLEEP_SCALE", "0", 1);
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(FIXTURE_DIR "/bmc.json", &error)) << error;
    copy_fixture("vmedia.json", "/conf/vmedia.json");
    copy_fixture("smbios.json", "/conf/smbios.json");
    copy_fixture("netcfg.json", "/conf/netcfg.json");
    copy_fixture("buildopts.conf", "/etc/buildopts.conf");
  }
  void TearDown() override { unsetenv("BMC_SLEEP_SCALE"); }

  void copy_fixture(const std::string &name, const std::string &bmc_path) {
    std::ifstream in(std::string(FIXTURE_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    root_.write(bmc_path, text.str());
  }
  std::string read(const std::string &bmc_path) const {
    std::ifstream in(root_.path() / bmc_path.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string &bmc_path) const {
    return std::filesystem::exists(root_.path() / bmc_path.substr(1));
  }

  testing_support::TestRoot root_;
};

#endif  // HOOKGATE_TESTS_GATE_ROOT_H
