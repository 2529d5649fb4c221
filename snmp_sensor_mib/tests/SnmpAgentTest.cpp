// The sensor module in Debian's snmpd, end to end: a root staged as run.sh
// stages it, the root's agent started by its own start command on a free
// loopback port, and snmpwalk, snmpget, snmpgetnext and snmpset from the
// snmp package against it; the table is compared with CIM_NumericSensor as
// cimomd serves it from the same simulated BMC.  What the agent exposes is
// checked too: its sockets, the objects community "public" sees, a silent
// sensor, and the README's recipe that reads the table by name with the
// MIB.  The agent and cimomd are stopped whatever the outcome, and the SNMP
// clients keep their state in the root, never in the machine's.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "loopback.h"
#include "staged_root.h"
#include "test_time.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using Outcome = cimom_test::Run;

const std::string kBase = "1.3.6.1.4.1." + std::to_string(ZOQ_ENTERPRISE_NUMBER) + ".1.1.1";
const std::string kFwVersion = kBase + ".1.1.0";
const std::string kBuildDateTime = kBase + ".1.2.0";
const std::string kSensorCount = kBase + ".2.1.0";
const std::string kTable = kBase + ".2.2";
std::string cell(int column, int index) {
  return kTable + ".1." + std::to_string(column) + "." + std::to_string(index);
}

// A UDP port on the loopback address that nothing uses right now.
int free_udp_port() { return testing_support::free_loopback_port(SOCK_DGRAM); }

// Sets an environment variable for the children started in one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    had_ = std::getenv(name) != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char *name_;
  std::string old_;
  bool had_ = false;
};

// "OID = TYPE: value" lines of an SNMP client, by OID (leading dot dropped).
// The first answer for an OID counts: a walk that reaches the end of what the
// agent shows repeats the last OID with "No more variables left".
std::map<std::string, std::string> answers(const std::string &output) {
  std::map<std::string, std::string> out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::string oid = line.substr(0, eq);
    if (!oid.empty() && oid[0] == '.') oid.erase(0, 1);
    out.emplace(oid, line.substr(eq + 3));
  }
  return out;
}

std::string string_value(const std::string &answer) {
  std::smatch m;
  return std::regex_match(answer, m, std::regex("STRING: \"(.*)\"")) ? m[1].str()
                                                                     : "<" + answer + ">";
}
long long integer_value(const std::string &answer) {
  std::smatch m;
  if (!std::regex_match(answer, m, std::regex("INTEGER: (-?[0-9]+)")))
    throw std::runtime_error("not an INTEGER: " + answer);
  return std::stoll(m[1].str());
}
// A reading column's "0x%x" text of thousandths, as a signed value.
long long hex_thousandths(const std::string &answer) {
  return static_cast<int32_t>(std::stoul(string_value(answer), nullptr, 16));
}

class SnmpAgentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      if (std::string(SNMPGET_PROGRAM).empty()) return;
      staged_ = std::make_unique<cimom_test::StagedRoot>();
      // The agent drops to an unprivileged account, which must reach the root.
      fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      // The clients' own state stays inside the root.
      fs::create_directories(root() / "var/lib/snmp-client");
      setenv("SNMP_PERSISTENT_DIR", (root() / "var/lib/snmp-client").c_str(), 1);
      setenv("SNMPCONFPATH", (root() / "var/lib/snmp-client").c_str(), 1);
      setenv("MIBS", "", 1);
      start_agent();
      cimomd_ = std::make_unique<cimom_test::Cimomd>(*staged_);
    } catch (const std::exception &e) {
      setup_error_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    if (staged_ && fs::exists(root() / "var/run/snmpd.pid"))
      cimom_test::run({(root() / "bin/killall").string(), "snmpd"});
    cimomd_.reset();
    staged_.reset();
  }
  void SetUp() override {
    if (std::string(SNMPGET_PROGRAM).empty()) GTEST_SKIP() << "the snmp clients are not installed";
    ASSERT_EQ(setup_error_, "");
  }

  // The root's start command on a free port; a port taken in between is
  // tried again with another.
  static void start_agent() {
    // A sanitizer build's module needs its runtime first in the agent.
    std::unique_ptr<ScopedEnv> preload;
    if (!std::string(SANITIZER_RUNTIME).empty())
      preload = std::make_unique<ScopedEnv>("LD_PRELOAD", SANITIZER_RUNTIME);
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0");
    std::string output;
    for (int attempt = 0; attempt < 3; ++attempt) {
      agent_port_ = free_udp_port();
      Outcome started =
          cimom_test::run({(root() / "usr/local/bin/snmpd").string(), std::to_string(agent_port_)});
      if (started.status == 0) return;
      output += started.output + file("/var/log/snmpd.log");
    }
    throw std::runtime_error("the agent did not start:\n" + output);
  }

  // A client that waits the scaled 3 s for an answer, and asks once more.
  static Outcome client(const char *program, std::vector<std::string> args) {
    const auto wait = testing_support::scaled(std::chrono::seconds(3));
    std::vector<std::string> argv = {program,
                                     "-v2c",
                                     "-c",
                                     "public",
                                     "-On",
                                     "-t",
                                     std::to_string((wait.count() + 999) / 1000),
                                     "-r",
                                     "1",
                                     "127.0.0.1:" + std::to_string(agent_port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return cimom_test::run(argv);
  }
  static Outcome get(std::vector<std::string> oids) { return client(SNMPGET_PROGRAM, oids); }
  static Outcome walk(const std::string &oid) { return client(SNMPWALK_PROGRAM, {oid}); }

  static std::string file(const std::string &bmc_path) {
    std::ifstream in(root() / bmc_path.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static nlohmann::json fixture(const char *name) {
    return nlohmann::json::parse(
        std::ifstream(fs::path(BMC_SOURCE_DIR) / "fixtures/default" / name));
  }

  static inline std::unique_ptr<cimom_test::StagedRoot> staged_;
  static const fs::path &root() { return staged_->path(); }
  static inline std::unique_ptr<cimom_test::Cimomd> cimomd_;
  static inline int agent_port_ = 0;
  static inline std::string setup_error_;
};

// CIM_NumericSensor instances: property lines by sensor number.
std::map<int, std::map<std::string, std::string>> numeric_sensors(const std::string &output) {
  std::map<int, std::map<std::string, std::string>> sensors;
  std::map<std::string, std::string> current;
  auto flush = [&] {
    auto name = current.find("ElementName");
    if (name != current.end()) {
      auto open = name->second.find('(');
      sensors[std::atoi(name->second.c_str() + open + 1)] = current;
    }
    current.clear();
  };
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '-') {
      flush();
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    current[line.substr(1, eq - 1)] = value;
  }
  flush();
  return sensors;
}

TEST_F(SnmpAgentTest, TableMatchesTheNumericSensorsOfTheServer) {
  Outcome walked = walk(kTable);
  ASSERT_EQ(walked.status, 0) << walked.output;
  auto table = answers(walked.output);
  auto sensors = fixture("sensors.json")["sensors"];
  ASSERT_EQ(table.size(), 9 * sensors.size()) << walked.output;

  Outcome count = get({kSensorCount});
  ASSERT_EQ(count.status, 0) << count.output;
  EXPECT_EQ(integer_value(answers(count.output).at(kSensorCount)),
            static_cast<long long>(sensors.size()));

  std::map<int, double> variation;
  for (const auto &s : sensors) {
    int n = s["number"];
    EXPECT_EQ(integer_value(table.at(cell(1, n))), n);
    EXPECT_EQ(string_value(table.at(cell(2, n))), s["name"].get<std::string>());
    variation[n] = s.value("variation", 0.0);
  }

  Outcome cim =
      cimom_test::run({cimom_test::wbemcli(), "ei", "-nl", cimomd_->url("CIM_NumericSensor")});
  ASSERT_EQ(cim.status, 0) << cim.output;
  auto numeric = numeric_sensors(cim.output);
  ASSERT_FALSE(numeric.empty()) << cim.output;
  // The agent's thousandths of a unit against the object manager's
  // hundredths (converted from the raw thresholds of the same sensor).
  struct Column {
    int column;
    const char *property;
  } thresholds[] = {{6, "UpperThresholdCritical"},
                    {7, "UpperThresholdNonCritical"},
                    {8, "LowerThresholdNonCritical"},
                    {9, "LowerThresholdCritical"}};
  for (const auto &[number, props] : numeric) {
    SCOPED_TRACE(props.at("ElementName"));
    EXPECT_EQ(props.at("ElementName").rfind(string_value(table.at(cell(2, number))) + "(", 0), 0u);
    for (const Column &c : thresholds) {
      auto it = props.find(c.property);
      if (it == props.end()) continue;
      EXPECT_NEAR(integer_value(table.at(cell(c.column, number))) / 10.0, std::stod(it->second),
                  1.0)
          << c.property;
    }
    // Readings move within the sensor's variation between the two reads.
    if (auto it = props.find("CurrentReading"); it != props.end()) {
      EXPECT_NEAR(hex_thousandths(table.at(cell(4, number))) / 10.0, std::stod(it->second),
                  2 * variation[number] * 100 + 100)
          << "CurrentReading";
    }
  }
}

TEST_F(SnmpAgentTest, FirmwareScalarsComeFromTheFirmwareFile) {
  Outcome r = get({kFwVersion, kBuildDateTime});
  ASSERT_EQ(r.status, 0) << r.output;
  auto a = answers(r.output);
  auto dual = fixture("bmc.json")["dual_image"];
  EXPECT_EQ(string_value(a.at(kFwVersion)),
            dual["versions"][dual["active_image"].get<int>() - 1].get<std::string>())
      << "the running image's version, as the BMC reports it";
  EXPECT_EQ(string_value(a.at(kBuildDateTime)), "Mar 4 2024 10:42:17 UTC");

  // Without the file the scalars answer genErr.
  fs::rename(root() / "proc/hexaloom/Helper/FwInfo", root() / "proc/hexaloom/Helper/FwInfo.away");
  Outcome missing = get({kFwVersion});
  fs::rename(root() / "proc/hexaloom/Helper/FwInfo.away", root() / "proc/hexaloom/Helper/FwInfo");
  EXPECT_NE(missing.output.find("genError"), std::string::npos) << missing.output;
}

TEST_F(SnmpAgentTest, RequestsOutsideTheTableGetDefinedAnswers) {
  // Each request of a list is answered, a missing row on its own.
  Outcome several = get({cell(2, 1), cell(2, 200), cell(2, 3)});
  auto a = answers(several.output);
  EXPECT_EQ(string_value(a[cell(2, 1)]), "CPU0 Temp") << several.output;
  EXPECT_NE(a[cell(2, 200)].find("No Such Instance"), std::string::npos) << several.output;
  EXPECT_EQ(string_value(a[cell(2, 3)]), "P12V") << several.output;

  Outcome column = get({cell(10, 1)});
  EXPECT_NE(column.output.find("No Such Object"), std::string::npos) << column.output;

  // After the last cell comes nothing: the table ends the module's objects,
  // and they are all that community "public" sees.
  auto sensors = fixture("sensors.json")["sensors"];
  int last = 0;
  for (const auto &s : sensors) last = std::max(last, s["number"].get<int>());
  Outcome next = client(SNMPGETNEXT_PROGRAM, {cell(9, last)});
  auto after = answers(next.output);
  ASSERT_EQ(after.size(), 1u) << next.output;
  EXPECT_EQ(after.begin()->first, cell(9, last)) << next.output;
  EXPECT_NE(after.begin()->second.find("No more variables left in this MIB View"),
            std::string::npos)
      << next.output;

  // The objects are read only: a SET is refused and changes nothing.
  Outcome set = client(SNMPSET_PROGRAM, {kSensorCount, "i", "5"});
  EXPECT_NE(set.status, 0) << set.output;
  EXPECT_TRUE(set.output.find("notWritable") != std::string::npos ||
              set.output.find("noAccess") != std::string::npos ||
              set.output.find("noSuchName") != std::string::npos)
      << set.output;
  EXPECT_EQ(integer_value(answers(get({kSensorCount}).output).at(kSensorCount)),
            static_cast<long long>(sensors.size()));
}

TEST_F(SnmpAgentTest, AgentRunsUnprivilegedWithItsLoopbackPortAsOnlySocket) {
  std::string pid = std::to_string(std::stoi(file("/var/run/snmpd.pid")));
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
  }
  std::istringstream uids(line.substr(4));
  long real = -1;
  uids >> real;
  EXPECT_NE(real, 0) << "the agent gave up the superuser's rights";

  // Every socket the agent holds, listening or not, of every family ss
  // shows: its UDP port on the loopback address, and no SMUX (TCP 199),
  // AgentX or other one.
  Outcome sockets = cimom_test::run({SS_PROGRAM, "-H", "-a", "-n", "-p"});
  ASSERT_EQ(sockets.status, 0) << sockets.output;
  std::vector<std::string> held;
  std::istringstream lines(sockets.output);
  while (std::getline(lines, line)) {
    if (line.find("pid=" + pid + ",") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string netid, state, receive_queue, send_queue, local;
    fields >> netid >> state >> receive_queue >> send_queue >> local;
    held.push_back(netid + " " + local);
  }
  EXPECT_EQ(held, std::vector<std::string>{"udp 127.0.0.1:" + std::to_string(agent_port_)});
}

// Community "public" sees the sensor module's objects and nothing else of
// the agent or the machine (no system, interface or process tables).
TEST_F(SnmpAgentTest, PublicSeesTheSensorModuleAlone) {
  // The answered OIDs of a walk that lie below `subtree` but outside the
  // module's objects: how many, and the first few.
  auto outside = [&](const std::string &subtree, size_t *inside) {
    Outcome walked = walk(subtree);
    std::vector<std::string> found;
    for (const auto &[oid, value] : answers(walked.output)) {
      if (oid.rfind(kBase + ".", 0) == 0) {
        ++*inside;
      } else if (oid.rfind(subtree.substr(1) + ".", 0) == 0) {
        found.push_back(oid + " = " + value);
      }
    }
    std::string listed = std::to_string(found.size()) + " objects, from:";
    for (size_t i = 0; i < found.size() && i < 5; ++i) listed += "\n  " + found[i];
    return found.empty() ? std::string() : listed;
  };
  size_t inside = 0;
  EXPECT_EQ(outside(".1", &inside), "");
  EXPECT_EQ(inside, 3 + 9 * fixture("sensors.json")["sensors"].size());
  for (const char *subtree :
       {".1.3.6.1.2.1", ".1.3.6.1.2.1.25.4.2", ".1.3.6.1.4.1.8072", ".1.3.6.1.6.3"}) {
    size_t none = 0;
    EXPECT_EQ(outside(subtree, &none), "") << subtree;
  }
}

// A bmcsim-fault of the root for as long as the scope lasts.
class FaultInRoot {
 public:
  FaultInRoot(const std::string &command, const std::string &mode) {
    Outcome set = cimom_test::run({tool(), command, mode});
    if (set.status != 0) throw std::runtime_error("bmcsim-fault: " + set.output);
  }
  ~FaultInRoot() { cimom_test::run({tool(), "--clear-all"}); }
  FaultInRoot(const FaultInRoot &) = delete;
  FaultInRoot &operator=(const FaultInRoot &) = delete;

 private:
  static std::string tool() {
    return (testing_support::TestRoot::build_dir() / "bin/bmcsim-fault").string();
  }
};

// While one sensor does not answer, the firmware scalars and the other rows
// still do: the reading that meets the silent sensor waits its short
// time-out (two seconds) and the sensor reads as unavailable.
TEST_F(SnmpAgentTest, SilentSensorLeavesTheScalarsAndTheOtherRowsAnswered) {
  constexpr int kSilent = 3;  // P12V, an analog sensor
  auto sensors = fixture("sensors.json")["sensors"];
  FaultInRoot silent("IPMICMD_GetSensorReading/" + std::to_string(kSilent), "timeout");

  // The next reading of the table (at most ten seconds after the last)
  // meets the silent sensor; every request until then and the one that
  // meets it answer the scalars within the bound, five times the sensor's
  // time-out and a third of a command's usual 30 s.
  using Clock = std::chrono::steady_clock;
  const auto kBound = testing_support::scaled(std::chrono::seconds(10));
  const auto give_up = Clock::now() + testing_support::scaled(std::chrono::seconds(15));
  Clock::duration longest{};
  std::string reading;
  while (reading != "0x0" && Clock::now() < give_up) {
    auto start = Clock::now();
    Outcome r = get({kFwVersion, kBuildDateTime, cell(4, kSilent)});
    auto took = Clock::now() - start;
    longest = std::max(longest, took);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_LT(took, kBound) << r.output;
    auto a = answers(r.output);
    EXPECT_EQ(string_value(a[kBuildDateTime]), "Mar 4 2024 10:42:17 UTC") << r.output;
    EXPECT_FALSE(string_value(a[kFwVersion]).empty()) << r.output;
    reading = string_value(a[cell(4, kSilent)]);
    if (reading != "0x0") std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(reading, "0x0") << "the silent sensor reads as unavailable";
  EXPECT_GE(longest, std::chrono::milliseconds(1900)) << "the reading waited for the silent sensor";

  auto start = Clock::now();
  Outcome walked = walk(kTable);
  EXPECT_LT(Clock::now() - start, kBound);
  ASSERT_EQ(walked.status, 0) << walked.output;
  auto table = answers(walked.output);
  EXPECT_EQ(table.size(), 9 * sensors.size()) << walked.output;
  for (const auto &sensor : sensors) {
    int n = sensor["number"];
    EXPECT_EQ(string_value(table[cell(2, n)]), sensor["name"].get<std::string>());
    if (n != kSilent && !sensor.contains("reading_type")) {
      EXPECT_NE(string_value(table[cell(4, n)]), "0x0") << sensor["name"];
    }
  }
}

// The README's recipe that reads the sensor table by name, run as printed
// (on this test's root and port instead of run.sh's defaults).
TEST_F(SnmpAgentTest, ReadmeRecipeReadsTheSensorTableByName) {
  std::ifstream readme(fs::path(BMC_SOURCE_DIR) / "README.md");
  std::string recipe;
  for (std::string line; std::getline(readme, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("snmpwalk ", 0) == 0 && line.find("-m ZOQ-SENSOR-MIB") != std::string::npos)
      recipe = line;
  }
  ASSERT_FALSE(recipe.empty()) << "README.md has no snmpwalk recipe with the MIB";
  auto replace = [&](const std::string &from, const std::string &to) {
    auto at = recipe.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in: " << recipe;
    recipe.replace(at, from.size(), to);
  };
  replace("build/dev/sysroot", root().string());
  replace("127.0.0.1:1161", "127.0.0.1:" + std::to_string(agent_port_));

  Outcome r = cimom_test::run({"/bin/sh", "-c", recipe});
  ASSERT_EQ(r.status, 0) << recipe << "\n" << r.output;
  auto named = answers(r.output);
  auto sensors = fixture("sensors.json")["sensors"];
  EXPECT_EQ(named.size(), 9 * sensors.size()) << r.output;
  for (const auto &[name, value] : named)
    EXPECT_EQ(name.rfind("ZOQ-SENSOR-MIB::sensor", 0), 0u) << name << " = " << value;
  for (const char *column : {"sensorNumber", "sensorName", "sensorType", "sensorReading",
                             "sensorState", "sensorUpperCritical", "sensorUpperNonCritical",
                             "sensorLowerNonCritical", "sensorLowerCritical"})
    EXPECT_TRUE(named.count(std::string("ZOQ-SENSOR-MIB::") + column + ".1")) << column;
  EXPECT_EQ(string_value(named["ZOQ-SENSOR-MIB::sensorName.3"]), "P12V") << r.output;
  EXPECT_EQ(r.output.find("Cannot find"), std::string::npos) << r.output;
}

}  // namespace
