// alertbench: what the mail alert daemon's paths cost.  Alerts read from a
// pipe and mailed (the simulated BMC's settings read over a local IPMI
// session for each, then SMTP to a real server on loopback), indications
// posted by an HTTP client and taken by the listener, and indications
// parsed into alert texts.  For each: the median and 95th percentile of one
// call, and how many the path handles per second.  A measuring tool, not a
// test: it runs on a temporary system root of its own and removes it.
//
//   alertbench [--alerts N] [--requests N] [--parses N]

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Indication.h"
#include "Listening.h"
#include "MailSettings.h"
#include "alertmaild.h"
#include "measure.h"
#include "smtp_sink.h"
#include "test_root.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int alerts = 200, requests = 200, parses = 5000;
};

// The daemon's paths print what they do; the measurement keeps standard
// output for its own table.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

struct Result {
  cimbench::Tally tally;
  double per_second = 0;
};

// Runs `one` n times; the tally of each call and the rate over the whole
// run, which ends when `done` says so (immediately by default).
Result measure(
    const char *name, int n, const std::function<bool()> &one,
    const std::function<void()> &done = [] {}) {
  Result r{{name, {}, 0, 0}, 0};
  const auto start = Clock::now();
  {
    QuietStdout quiet;
    for (int i = 0; i < n; ++i) {
      const auto t = Clock::now();
      const bool ok = one();
      r.tally.add(Clock::now() - t);
      if (ok)
        ++r.tally.instances;
      else
        ++r.tally.errors;
    }
    done();
  }
  r.per_second = n / std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

// Alerts written into a pipe and mailed one by one, as the daemon's loop
// does; the rate counts until the SMTP server holds every mail.
Result mail_alerts(int n) {
  testing_support::SmtpSink sink;
  alertmaild_test::seed_mail_settings(sink.port());
  int fds[2];
  if (pipe(fds) != 0) return {};
  char record[ALERT_TEXT_SIZE] = "\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical";
  Result r = measure(
      "alert mailed (pipe, IPMI settings, SMTP)", n,
      [&] {
        return write(fds[1], record, sizeof record) == sizeof record &&
               ReceiveAndMailAlert(fds[0]) == 0;
      },
      [&] { sink.wait_for(static_cast<std::size_t>(n), std::chrono::seconds(60)); });
  close(fds[0]);
  close(fds[1]);
  const long arrived = static_cast<long>(sink.mails().size());
  r.tally.errors += r.tally.instances - arrived;
  r.tally.instances = arrived;
  return r;
}

// Export requests posted by libcurl to the listener, which takes them one
// connection at a time.
Result receive_indications(int n) {
  alertmaild_test::ListenerSocket listener;
  const std::string body = alertmaild_test::fan_failure().body();
  return measure("indication received by the listener", n, [&] {
    auto received = listener.receive();
    const auto posted = alertmaild_test::post(listener.url(), body);
    return received.get().rc == 0 && posted.status == 200;
  });
}

Result parse_indications(int n) {
  const std::string body = alertmaild_test::fan_failure().body();
  return measure("indication parsed into an alert text", n, [&] {
    char *text = nullptr;
    int first = 0, second = 0;
    const bool ok = ParseIndication(body.c_str(), &text, &first, &second) == 0;
    std::free(text);
    return ok;
  });
}

bool read_count(const char *arg, int *out) {
  char *end = nullptr;
  const long n = std::strtol(arg, &end, 10);
  if (!*arg || *end || n < 1 || n > 1000000) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int *target = a == "--alerts"     ? &o.alerts
                  : a == "--requests" ? &o.requests
                  : a == "--parses"   ? &o.parses
                                      : nullptr;
    if (!target || i + 1 >= argc || !read_count(argv[++i], target)) {
      std::fprintf(stderr, "usage: alertbench [--alerts N] [--requests N] [--parses N]\n");
      return 2;
    }
  }
  try {
    testing_support::TestRoot root;
    setenv("BMC_DEBUGLOG_FILE", (root.path() / "var/log/debug.log").c_str(), 1);
    const std::vector<Result> results = {mail_alerts(o.alerts), receive_indications(o.requests),
                                         parse_indications(o.parses)};
    std::vector<cimbench::Tally> tallies;
    for (const Result &r : results) tallies.push_back(r.tally);
    cimbench::print_table("alertmaild paths (\"instances\": calls that succeeded)", tallies);
    std::printf("\n%-46s %10s\n", "path", "per second");
    for (const Result &r : results)
      std::printf("%-46s %10.1f\n", r.tally.name.c_str(), r.per_second);
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "alertbench: %s\n", e.what());
    return 1;
  }
}
