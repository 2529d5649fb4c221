// alertburst: a burst of SEL alerts through libeventrelay into a running
// stack, mailed to a real SMTP server, timed until the last mail arrives.
// A measuring tool, not a test: it passes no judgement.
//
//   alertburst [--alerts N] [--threads T] [--timeout SECONDS]
//
// It stages a system root (as the run command does), starts an aiosmtpd
// server on loopback and makes it the primary mail server of LAN channel
// 1, starts cimomd on the root, and, for T > 1, adds T - 1 filter
// subscriptions with wbemcli (each runs one more delivery thread).  Then it
// posts N threshold alerts for e-mail destination 1 as fast as
// libeventrelay takes them and waits until N mails have arrived or the
// time-out passes.  It prints the alerts posted and refused (a full pipe),
// the mails received, the time to post and to drain, and alerts per second.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bmcsim/bmcsim.h"
#include "eventrelay.h"
#include "named_threads.h"
#include "smtp_sink.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  long alerts = 1000;
  int threads = 1;
  long timeout = 1800;
};

bool parse(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) return false;
    if (a == "--alerts")
      o->alerts = std::atol(v);
    else if (a == "--threads")
      o->threads = std::atoi(v);
    else if (a == "--timeout")
      o->timeout = std::atol(v);
    else
      return false;
    ++i;
  }
  return o->alerts > 0 && o->threads > 0 && o->timeout > 0;
}

void use_mail_server(uint16_t port) {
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

// One more filter subscription, which starts one more delivery thread.
void subscribe(const cimom_test::Cimomd &daemon, int n) {
  const std::string base =
      "http://admin:fixture-admin@127.0.0.1:" + std::to_string(daemon.port()) + "/root/interop:";
  auto scoped = [](const std::string &cls, const std::string &name) {
    return "SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"" + cls +
           "\",SystemName=\"IPMI Controller 32\",Name=\"" + name + "\"";
  };
  const std::string listener = "CIMXML-" + std::to_string(100 + n);
  const std::string filter = "IndicationFilter:CIMXML-" + std::to_string(100 + n);
  const std::string l = "CIM_ListenerDestinationCIMXML", f = "CIM_IndicationFilter";
  const std::string fref = "127.0.0.1/root/interop:" + f + "." + scoped(f, filter);
  const std::string href = "127.0.0.1/root/interop:" + l + "." + scoped(l, listener);
  for (const auto &args : {std::vector<std::string>{"ci", base + l + "." + scoped(l, listener),
                                                    scoped(l, listener) +
                                                        ",Destination=\"http://127.0.0.1:1/\""},
                           std::vector<std::string>{"ci", base + f + "." + scoped(f, filter),
                                                    scoped(f, filter) +
                                                        ",Query=\"select * from CIM_AlertIndication\""},
                           std::vector<std::string>{
                               "ci", base + "CIM_IndicationSubscription.Filter=" + fref + ",Handler=" + href,
                               "SubscriptionState=2,Filter=" + fref + ",Handler=" + href}}) {
    std::vector<std::string> argv = {cimom_test::wbemcli()};
    argv.insert(argv.end(), args.begin(), args.end());
    cimom_test::Run r = cimom_test::run(argv);
    if (r.status != 0) throw std::runtime_error("wbemcli failed: " + r.output);
  }
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: alertburst [--alerts N] [--threads T] [--timeout SECONDS]\n");
    return 1;
  }
  try {
    cimom_test::StagedRoot root;
    testing_support::SmtpSink sink;
    use_mail_server(sink.port());
    cimom_test::Cimomd daemon(root);
    for (int i = 1; i < o.threads; ++i) subscribe(daemon, i);
    testing_support::named_threads_up(daemon.process().pid(), "sel-delivery", o.threads);
    std::printf("delivery threads: %d\n",
                testing_support::named_threads(daemon.process().pid(), "sel-delivery"));

    uint8_t entry[16] = {0, 0, 0x02, 0, 0, 0, 0, 0x20, 0, 0x04, 0x01, 1, 0x01, 0x59, 0, 0};
    const uint32_t timestamp = 1700000000;
    std::memcpy(entry + 3, &timestamp, 4);
    long refused = 0;
    const auto start = Clock::now();
    for (long i = 0; i < o.alerts; ++i) {
      const uint16_t id = static_cast<uint16_t>(i);
      std::memcpy(entry, &id, 2);
      if (SendAlertNotificationToCIM(entry, 1, 1, 1) != 0) ++refused;
    }
    const auto posted = Clock::now();
    const std::size_t wanted = static_cast<std::size_t>(o.alerts - refused);
    const std::size_t received = sink.wait_for(wanted, std::chrono::seconds(o.timeout)).size();
    const auto drained = Clock::now();
    const double post_s = std::chrono::duration<double>(posted - start).count();
    const double drain_s = std::chrono::duration<double>(drained - start).count();
    std::printf("alerts posted: %ld, refused by the pipe: %ld\n", o.alerts, refused);
    std::printf("mails received: %zu of %zu\n", received, wanted);
    std::printf("time to post: %.3f s\n", post_s);
    std::printf("time to drain: %.3f s\n", drain_s);
    std::printf("alerts per second: %.1f\n", static_cast<double>(received) / drain_s);
    if (refused || received < wanted) {
      daemon.process().stop(SIGTERM, std::chrono::seconds(30));
      std::printf("cimomd said:\n%s", daemon.process().output().c_str());
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "alertburst: %s\n", e.what());
    return 1;
  }
}
