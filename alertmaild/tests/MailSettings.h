// The simulated BMC's mail settings for the daemon's tests: the default
// fixture with LAN channel 1's primary SMTP server moved to a loopback SMTP
// server, and whatever else a test changes in channel 1, seeded into the
// simulated BMC of the current system root.
#ifndef ALERTMAILD_TESTS_MAILSETTINGS_H
#define ALERTMAILD_TESTS_MAILSETTINGS_H

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bmcsim/bmcsim.h"
#include "test_root.h"

namespace alertmaild_test {

// The default fixture's address of e-mail destination 1 (user 2) and the
// sender of channel 1.
inline constexpr const char *kRecipient = "admin@bmc.example.com";
inline constexpr const char *kSender = "bmc@bmc.example.com";

using ChannelEdit = std::function<void(nlohmann::json &channel)>;

// Seeds the BMC: channel 1 sends to host:port, then `edit` changes it.
inline void seed_mail_settings(uint16_t port, const std::string &host = "127.0.0.1",
                               const ChannelEdit &edit = {}) {
  const auto fixtures = testing_support::TestRoot::source_dir() / "fixtures/default";
  std::ifstream in(fixtures / "bmc.json");
  nlohmann::json bmc = nlohmann::json::parse(in);
  bmc["sensors"] = (fixtures / bmc["sensors"].get<std::string>()).string();
  for (auto &channel : bmc["lan"]["channels"]) {
    if (channel["channel"] != 1) continue;
    auto &primary = channel["smtp"]["primary"];
    primary["server"] = host.find(':') == std::string::npos ? host : "0.0.0.0";
    primary["server_ipv6"] = host.find(':') == std::string::npos ? "" : host;
    primary["port"] = port;
    if (edit) edit(channel);
  }
  // Seeded from a file, which may name the sensor description beside the
  // default fixture.
  const char *root = std::getenv("BMC_SYSROOT");
  if (!root) throw std::runtime_error("no system root");
  const std::string file = std::string(root) + "/tmp/bmc-mail.json";
  std::ofstream(file) << bmc.dump();
  std::string error;
  if (!bmcsim::seed_file(file, &error)) throw std::runtime_error(error);
}

}  // namespace alertmaild_test

#endif  // ALERTMAILD_TESTS_MAILSETTINGS_H
