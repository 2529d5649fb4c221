// A system root for the alert delivery tests: the indication classes'
// root (IndicationsRoot) with the libraries the delivery opens at run time
// staged in it, SEL entries to build alerts from, and ways to change the
// simulated server's sensors and mail settings.

#ifndef INDICATIONS_TESTS_ALERTSROOT_H
#define INDICATIONS_TESTS_ALERTSROOT_H

#include <functional>
#include <string>

#include "AlertRecords.h"
#include "IndicationsRoot.h"
#include "SelEntry.h"

namespace alerttest {

class AlertsRoot : public indtest::IndicationsRoot {
 protected:
  void SetUp() override {
    IndicationsRoot::SetUp();
    for (const char *lib : {"libseltext.so", "libmailsend.so", "libindicationlink.so"})
      root_.link_library(lib, lib);
  }

  // Reseeds the simulated BMC from the default fixture changed by `edit`.
  void edit_bmc(const std::function<void(nlohmann::json &)> &edit) {
    std::ifstream in(indtest::fixtures() + "/bmc.json");
    nlohmann::json bmc = nlohmann::json::parse(in);
    std::ifstream sensors(indtest::fixtures() + "/sensors.json");
    bmc["sensors"] = nlohmann::json::parse(sensors)["sensors"];
    edit(bmc);
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
  }
  // The SMTP settings of one server of LAN channel 1 ("primary" or
  // "secondary").
  static nlohmann::json &smtp(nlohmann::json &bmc, const char *server) {
    for (auto &channel : bmc["lan"]["channels"])
      if (channel["channel"] == 1) return channel["smtp"][server];
    throw std::runtime_error("no LAN channel 1 in the fixture");
  }
  // Changes the sensor data records of the store (the simulated BMC keeps
  // its sensors).
  void edit_stored_sensors(const std::function<void(nlohmann::json &)> &edit) {
    std::ifstream in(indtest::fixtures() + "/sensors.json");
    nlohmann::json sensors = nlohmann::json::parse(in);
    edit(sensors["sensors"]);
    // A copy of the default fixture, whose files name one another.
    const auto folder = root_.path() / "fixture";
    std::filesystem::create_directories(folder);
    for (const auto &file : std::filesystem::directory_iterator(indtest::fixtures()))
      if (file.path().extension() == ".json")
        std::filesystem::copy_file(file.path(), folder / file.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "sensors.json") << sensors.dump();
    ASSERT_EQ(smashstore::seed((folder / "store.json").string()), "");
  }
};

}  // namespace alerttest

#endif  // INDICATIONS_TESTS_ALERTSROOT_H
