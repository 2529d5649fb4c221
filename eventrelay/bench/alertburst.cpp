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
#include <string_view>

#include "AlertStack.h"
#include "SelEntry.h"
#include "named_threads.h"
#include "smtp_sink.h"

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
    alerttest::use_mail_server(sink.port());
    cimom_test::Cimomd daemon(root);
    // Each filter subscription starts one more delivery thread; its
    // listener (an address nobody answers on) receives nothing here.
    for (int i = 1; i < o.threads; ++i)
      alerttest::Wbemcli(daemon).subscribe(100 + i, "http://192.0.2.99:5988/",
                                           "select * from CIM_AlertIndication");
    testing_support::named_threads_up(daemon.process().pid(), "sel-delivery", o.threads);
    std::printf("delivery threads: %d\n",
                testing_support::named_threads(daemon.process().pid(), "sel-delivery"));

    alerttest::SelEntry entry;
    long refused = 0;
    const auto start = Clock::now();
    for (long i = 0; i < o.alerts; ++i) {
      entry.record_id = static_cast<uint16_t>(i);
      if (entry.post(1, 1) != 0) ++refused;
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
