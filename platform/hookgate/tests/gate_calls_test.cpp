// Every CIM_<Name> entry point of the gate, called as the providers call
// it, against the default simulated server: each reaches its base hook and
// through it the simulated BMC (seen in the BMC's command log) or the
// platform library behind it (seen in what it answers or changes).  A sweep
// checks that the table names every entry point the gate exports.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gate_entries.h"
#include "proc_net.h"

namespace {

using gate_entries::Ctx;
using gate_entries::Entry;

constexpr int T = 30;

std::vector<Entry> entries() {
  std::vector<Entry> all = gate_entries::ipmi_entries();
  for (Entry &e : gate_entries::platform_entries()) all.push_back(std::move(e));
  return all;
}

// Every CIM_ name the gate exports, from its export list.
std::set<std::string> exported_entry_points() {
  std::ifstream in(HOOKGATE_EXPORTS);
  std::set<std::string> names;
  std::string line;
  std::regex entry(R"(^\s*CIM_(\w+);)");
  for (std::smatch m; std::getline(in, line);)
    if (std::regex_search(line, m, entry)) names.insert(m[1]);
  return names;
}

class GateCalls : public GateRoot {};

TEST_F(GateCalls, TableNamesEveryEntryPointOnce) {
  std::set<std::string> tabled;
  for (const Entry &e : entries()) EXPECT_TRUE(tabled.insert(e.name).second) << e.name;
  EXPECT_EQ(tabled, exported_entry_points());
  EXPECT_EQ(tabled.size(), 99u);
}

TEST_F(GateCalls, EachEntryPointReachesTheBmcThroughItsBaseHook) {
  // One established SSH connection to the BMC's first address.
  root_.write(
      "/proc/net/tcp",
      std::string(proc_net::kTcpHeading) +
          proc_net::line(0, "0.0.0.0", 22, "0.0.0.0", 0, proc_net::kListen) +
          proc_net::line(1, "192.0.2.10", 22, "198.51.100.7", 50122, proc_net::kEstablished));
  Ctx ctx;
  ctx.root = this;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&ctx.s, "", "", &privilege, 0, 2, T), 0);
  for (const Entry &e : entries()) {
    SCOPED_TRACE(std::string("CIM_") + e.name);
    ASSERT_TRUE(bmcsim::clear_calls());
    EXPECT_EQ(e.call(ctx), e.result);
    std::vector<std::string> ran = bmcsim::calls();
    if (e.exact) {
      EXPECT_EQ(ran, e.commands);
    } else {
      auto at = ran.begin();
      for (const std::string &command : e.commands) {
        at = std::find(at, ran.end(), command);
        EXPECT_NE(at, ran.end()) << command << " not run (in order)";
      }
    }
    if (e.check) e.check(ctx);
  }
  LIBIPMI_CloseSession(&ctx.s);
}

}  // namespace
