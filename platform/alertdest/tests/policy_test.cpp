// The alert destination policy over the default simulated server (whose
// LAN channels hold 192.0.2.10, 2001:db8:0:1::10, 198.51.100.23 and
// 2001:db8:0:8::23): a table of trap receiver addresses in every spelling
// that carries an address, the listener URL rules and ports, and the
// settings that change them.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "alertdest.h"
#include "bmcsim/bmcsim.h"
#include "test_root.h"

namespace {

using alertdest::judge_listener;
using alertdest::judge_trap_receiver;
using alertdest::Verdict;

// Checks which addresses the policy lets the BMC send alerts to, and which listener URLs it
// accepts. Each test starts from a freshly seeded simulated server, may write a settings file
// through the fixture, then passes literal addresses or URLs to the judge functions and compares
// the verdict's kind and reason text. The expected reasons are fragments, so wording after the
// matched part can change without breaking a test. Seeding has to succeed first, because the
// refusals of the BMC's own addresses depend on the seeded LAN channels.
class Policy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here makes gtest skip the test body, so no verdict is judged against a state
    // that was not seeded.
    ASSERT_TRUE(bmcsim::seed_file(FIXTURE_DIR "/bmc.json", &error)) << error;
  }
  // Each call supplies the complete section: a key left out of lines goes back to its default, as
  // the last listener check relies on. Every setting in lines ends with its own newline.
  void settings(const std::string &lines) const {
    root_.write(alertdest::kSettingsFile, "[destinations]\n" + lines);
  }

  testing_support::TestRoot root_;
};

// The refusal's reason names the address and the rule ("" when allowed).
struct Row {
  // Borrowed pointers: the text must outlive the row.
  const char *address;
  const char *refused_as;
};

// Uses only non-fatal checks, so one wrong verdict does not hide the rows after it.
void expect_rows(const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    const Verdict v = judge_trap_receiver(r.address);
    if (!*r.refused_as) {
      EXPECT_TRUE(v.allowed()) << r.address << ": " << v.why;
      continue;
    }
    EXPECT_EQ(v.kind, Verdict::kRefused) << r.address;
    EXPECT_NE(v.why.find(std::string(r.address) + " " + r.refused_as), std::string::npos)
        << r.address << ": " << v.why;
  }
}

TEST_F(Policy, TrapReceiversInEverySpelling) {
  expect_rows({
      // Hosts the BMC may alert, as written and as IPv6 forms that carry them.
      {"192.0.2.77", ""},
      {"2001:db8:0:1::77", ""},
      {"::ffff:192.0.2.77", ""},
      {"64:ff9b::c000:24d", ""},
      {"8.8.8.8", ""},
      // Loopback, in each form that carries it.
      {"127.0.0.1", "is a loopback address (allow_loopback is no in"},
      {"127.1.2.3", "is a loopback address"},
      {"::1", "is a loopback address"},
      {"::ffff:127.0.0.1", "is a loopback address"},
      {"::127.0.0.1", "is a loopback address"},
      {"::ffff:0:7f00:1", "is a loopback address"},
      {"64:ff9b::7f00:1", "is a loopback address"},
      // This host, unspecified.
      {"0.0.0.0", "names this host"},
      {"0.1.2.3", "names this host"},
      {"::", "names this host"},
      {"::ffff:0.0.0.0", "names this host"},
      // Link-local.
      {"169.254.10.1", "is a link-local address"},
      {"fe80::1", "is a link-local address"},
      {"febf::1", "is a link-local address"},
      {"::ffff:169.254.10.1", "is a link-local address"},
      // Multicast and broadcast.
      {"224.0.0.1", "is a multicast address"},
      {"239.255.255.250", "is a multicast address"},
      {"ff02::1", "is a multicast address"},
      {"::ffff:224.0.0.251", "is a multicast address"},
      {"64:ff9b::e000:1", "is a multicast address"},
      {"255.255.255.255", "is a broadcast or reserved address"},
      {"::ffff:255.255.255.255", "is a broadcast or reserved address"},
      {"240.0.0.1", "is a broadcast or reserved address"},
      // The BMC's own LAN addresses.
      {"192.0.2.10", "is an address of the BMC itself"},
      {"2001:db8:0:1::10", "is an address of the BMC itself"},
      {"198.51.100.23", "is an address of the BMC itself"},
      {"2001:db8:0:8::23", "is an address of the BMC itself"},
      {"::ffff:192.0.2.10", "is an address of the BMC itself"},
      {"::192.0.2.10", "is an address of the BMC itself"},
      {"64:ff9b::c000:20a", "is an address of the BMC itself"},
      // Not an address.
      {"receiver.example", "is not an address"},
      {"192.0.2.300", "is not an address"},
  });
}

// This machine's own interfaces (the BMC's, on a BMC) and the broadcast
// addresses of their networks.
TEST_F(Policy, TheMachinesOwnInterfaces) {
  ifaddrs *all = nullptr;
  ASSERT_EQ(getifaddrs(&all), 0);
  std::vector<std::string> own, broadcast;
  // Takes AF_INET or AF_INET6 only, since the address sits at a different offset in each
  // structure.
  auto text = [](const sockaddr *sa) {
    char out[INET6_ADDRSTRLEN] = {};
    const void *bytes =
        sa->sa_family == AF_INET
            ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(sa)->sin_addr)
            : &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr;
    return std::string(inet_ntop(sa->sa_family, bytes, out, sizeof out));
  };
  for (const ifaddrs *i = all; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test precedes the read of its
    // family. Loopback interfaces are left out because their addresses are refused under a
    // different rule.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || i->ifa_addr->sa_family != AF_INET)
      continue;
    own.push_back(text(i->ifa_addr));
    // The flag decides what the field means: on a point-to-point link the same storage holds the
    // peer's address.
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
      broadcast.push_back(text(i->ifa_broadaddr));
  }
  // The texts are copies, so the list can go now, before the skip below returns from the test.
  freeifaddrs(all);
  if (own.empty()) GTEST_SKIP() << "this machine has no IPv4 interface but loopback";
  std::vector<Row> rows;
  // The rows point into own and broadcast, which must not change until the rows are checked.
  for (const std::string &a : own) rows.push_back({a.c_str(), "is an address of the BMC itself"});
  for (const std::string &a : broadcast)
    rows.push_back({a.c_str(), "is a broadcast address of the BMC's networks"});
  expect_rows(rows);
}

TEST_F(Policy, SettingsChangeTheNextCheck) {
  settings("allow_loopback = yes\n");
  expect_rows({{"127.0.0.1", ""},
               {"::1", ""},
               {"::ffff:127.0.0.1", ""},
               {"64:ff9b::7f00:1", ""},
               // Loopback only: the other rules hold.
               {"0.0.0.0", "names this host"},
               {"192.0.2.10", "is an address of the BMC itself"}});
  // A value that is neither yes nor no leaves loopback refused, even though the previous settings
  // allowed it.
  settings("allow_loopback = perhaps\n");
  expect_rows({{"127.0.0.1", "is a loopback address"}});
}

TEST_F(Policy, ListenersAreHttpUrlsOnListenerPorts) {
  struct Case {
    const char *url, *refused_as;
  };
  // Unlike expect_rows, this matches the fragment alone, because the address rules name the host
  // and not the whole URL.
  auto check = [](const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      const Verdict v = judge_listener(c.url);
      if (!*c.refused_as) {
        EXPECT_TRUE(v.allowed()) << c.url << ": " << v.why;
      } else {
        EXPECT_EQ(v.kind, Verdict::kRefused) << c.url;
        EXPECT_NE(v.why.find(c.refused_as), std::string::npos) << c.url << ": " << v.why;
      }
    }
  };
  check({
      {"http://192.0.2.77:5988", ""},
      {"http://192.0.2.77:5990/alerts", ""},
      {"http://192.0.2.77:7012",
       "port 7012 of http://192.0.2.77:7012 is not one of listener_ports in "
       "/conf/alert_destinations.conf"},
      {"https://192.0.2.77:5989", "is not an http URL"},
      {"http://listener.example:5988", "is not an http URL"},
      {"http://192.0.2.77", "is not an http URL"},
      {"http://127.0.0.1:5988", "127.0.0.1 is a loopback address"},
      {"http://::ffff:192.0.2.77:5988", "is not an http URL"},
      {"http://224.0.0.1:5988", "224.0.0.1 is a multicast address"},
      {"http://192.0.2.10:5988", "192.0.2.10 is an address of the BMC itself"},
  });
  // A configured list replaces the default ports: 5990, accepted above, is now refused.
  settings("allow_loopback = yes\nlistener_ports = 7012, 5988\n");
  check({{"http://127.0.0.1:7012", ""},
         {"http://192.0.2.77:5990", "port 5990 of"},
         {"http://192.0.2.77:5988", ""}});
  // Lifts the port rule only; loopback is refused again because this text no longer allows it.
  settings("listener_ports = any\n");
  check({{"http://192.0.2.77:7012", ""}, {"http://127.0.0.1:7012", "is a loopback address"}});
}

}  // namespace
