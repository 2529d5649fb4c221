// A staged stack for alerts end to end (the end-to-end test and the alert
// burst benchmark): the simulated BMC's mail server moved to a loopback
// SMTP server, and CIM-XML listeners subscribed with wbemcli as a
// management station subscribes.

#ifndef INDICATIONS_TESTS_ALERTSTACK_H
#define INDICATIONS_TESTS_ALERTSTACK_H

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bmcsim/bmcsim.h"
#include "testkit.h"

namespace alerttest {

// Reseeds the simulated BMC of the current root from the default fixture
// with the primary SMTP server of LAN channel 1 at 127.0.0.1:`port`.
inline void use_mail_server(uint16_t port) {
  const std::string fixtures = std::string(CIMOM_SOURCE_DIR) + "/fixtures/default";
  std::ifstream in(fixtures + "/bmc.json");
  nlohmann::json bmc = nlohmann::json::parse(in);
  std::ifstream sensors(fixtures + "/sensors.json");
  bmc["sensors"] = nlohmann::json::parse(sensors)["sensors"];
  for (auto &channel : bmc["lan"]["channels"])
    if (channel["channel"] == 1) {
      channel["smtp"]["primary"]["server"] = "127.0.0.1";
      channel["smtp"]["primary"]["port"] = port;
    }
  std::string error;
  if (!bmcsim::seed_json(bmc.dump(), &error)) throw std::runtime_error(error);
}

// wbemcli against cimomd in root/interop as the fixture's administrator.
class Wbemcli {
 public:
  explicit Wbemcli(const cimom_test::Cimomd &daemon) : daemon_(daemon) {}

  std::string url(const std::string &object) const {
    return "http://admin:fixture-admin@127.0.0.1:" + std::to_string(daemon_.port()) +
           "/root/interop:" + object;
  }
  cimom_test::Run operator()(const std::vector<std::string> &args) const {
    std::vector<std::string> argv = {cimom_test::wbemcli()};
    argv.insert(argv.end(), args.begin(), args.end());
    return cimom_test::run(argv);
  }

  // A listener CIMXML-<n> at `destination`, a filter with the query, and
  // the subscription that joins them; throws with wbemcli's output when a
  // step fails.
  void subscribe(int n, const std::string &destination, const std::string &query) const {
    const std::string listener = "CIMXML-" + std::to_string(n);
    const std::string filter = "IndicationFilter:CIMXML-" + std::to_string(n);
    const std::string l = "CIM_ListenerDestinationCIMXML", f = "CIM_IndicationFilter";
    // wbemcli reads a reference value as <host>/<namespace>:<class>.<keys>.
    const std::string fref = "127.0.0.1/root/interop:" + f + "." + scoped(f, filter);
    const std::string href = "127.0.0.1/root/interop:" + l + "." + scoped(l, listener);
    for (const auto &args :
         {std::vector<std::string>{"ci", url(l + "." + scoped(l, listener)),
                                   scoped(l, listener) + ",Destination=\"" + destination + "\""},
          std::vector<std::string>{"ci", url(f + "." + scoped(f, filter)),
                                   scoped(f, filter) + ",Query=\"" + query + "\""},
          std::vector<std::string>{
              "ci", url("CIM_IndicationSubscription.Filter=" + fref + ",Handler=" + href),
              "SubscriptionState=2,Filter=" + fref + ",Handler=" + href}}) {
      cimom_test::Run r = (*this)(args);
      if (r.status != 0) throw std::runtime_error("wbemcli " + args[0] + ": " + r.output);
    }
  }

  // The keys of a BMC-scoped instance.
  static std::string scoped(const std::string &cls, const std::string &name) {
    return "SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"" + cls +
           "\",SystemName=\"IPMI Controller 32\",Name=\"" + name + "\"";
  }

 private:
  const cimom_test::Cimomd &daemon_;
};

}  // namespace alerttest

#endif  // INDICATIONS_TESTS_ALERTSTACK_H
