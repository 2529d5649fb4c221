// The hardware classes end to end: a staged root of the default server,
// cimomd on an ephemeral loopback port, and wbemcli.  Every class lists the
// server's elements; an event added to the simulated BMC's SEL becomes a
// log entry; ClearLog empties the SEL the BMC reports; FailOver says it is
// not supported.  cimomd is stopped and reaped by its destructor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "testkit.h"

namespace {

using cimom_test::Cimomd;
using cimom_test::StagedRoot;

// Two tests drive a running cimomd from outside: the fixture stages a root, starts the daemon on
// it, runs wbemcli as a separate process and judges its exit status and printed text. The daemon
// is built from the root, so the root has to exist first and go last. The first test only reads.
// The second works in a fixed order, because adding an entry, clearing the log and checking that
// it is empty each rely on the state left by the step before.
class HardwareE2E : public ::testing::Test {
 protected:
  // The staged root is BMC_SYSROOT while it exists, so this process reads
  // the simulated BMC that cimomd serves.
  void SetUp() override {
    // A skip here leaves both pointers null. The test body is not run but TearDown still is, where
    // resetting a null pointer does nothing.
    if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
    root_ = std::make_unique<StagedRoot>();
    daemon_ = std::make_unique<Cimomd>(*root_);
  }
  void TearDown() override {
    // The daemon stops before the root it was started on goes away. The members are declared in
    // the matching order, so plain destruction would do the same.
    daemon_.reset();
    root_.reset();
  }

  cimom_test::Run wbemcli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cimom_test::wbemcli()};
    argv.insert(argv.end(), args.begin(), args.end());
    return cimom_test::run(argv);
  }
  std::string url(const std::string& object) { return daemon_->url(object); }

  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the start of a match, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }
  static std::size_t sel_size() {
    std::vector<bmcsim::SelEntryBytes> sel;
    // A failed read still returns a size, possibly 0, but the recorded failure keeps that 0 from
    // passing as an empty SEL.
    EXPECT_TRUE(bmcsim::read_sel(&sel));
    return sel.size();
  }

  std::unique_ptr<StagedRoot> root_;
  std::unique_ptr<Cimomd> daemon_;
};

TEST_F(HardwareE2E, EveryClassListsTheServer) {
  const struct {
    const char* cls;
    int instances;
    std::vector<std::string> expected;
  } cases[] = {
      {"CIM_Fan", 4, {"-DeviceID=\"29:4:Fan\"", "-ElementName=\"FAN3(29:3)\"", "-HealthState=5"}},
      {"CIM_RedundancySet", 1, {"-InstanceID=\"Power Group:22:19:1\"", "-TypeOfSet=3"}},
      {"CIM_PowerSupply",
       2,
       {"-DeviceID=\"10:2:2\"", "-Description=\"Logical Device for Power Supply 2\"",
        "-OperationalStatus=2", "-EnabledState=2", "-HealthState=0"}},
      {"CIM_LogEntry",
       20,
       {"-LogInstanceID=\"IPMI:IPMI Controller 32 SEL Log\"", "-ElementName=\"Vorn - Log 20\"",
        "-RecordData=\"*15.0.32*13 2*1717973239*320*4*4*15*true*1*82*14*15*\""}},
      {"CIM_RecordLog",
       1,
       {"-InstanceID=\"IPMI:IPMI Controller 32 SEL Log\"", "-MaxNumberOfRecords=512",
        "-CurrentNumberOfRecords=20", "-OverwritePolicy=2"}},
      {"CIM_RecordLogCapabilities", 1, {"-SupportedRecordTypes=2"}},
      {"CIM_Processor", 2, {"-DeviceID=\"3:2:0:Processor\"", "-MaxClockSpeed=3400"}},
      {"CIM_ProcessorCapabilities", 1, {"-NumberOfProcessorCores=16"}},
      {"CIM_PhysicalMemory",
       12,
       {"-Tag=\"32:2:5\"", "-BankLabel=\"CPU1_DIMM_F1\"", "-Capacity=34359738368"}},
      {"CIM_Memory", 1, {"-NumberOfBlocks=100663296", "-BlockSize=4096"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    cimom_test::Run r = wbemcli({"ei", "-nl", url(c.cls)});
    ASSERT_EQ(r.status, 0) << r.output;
    // The colon before the class name and the dot after it bound the match, so CIM_RecordLog does
    // not also count paths of CIM_RecordLogCapabilities.
    EXPECT_EQ(count(r.output, std::string("/root/cimv2:") + c.cls + "."), c.instances) << r.output;
    for (const std::string& e : c.expected)
      EXPECT_NE(r.output.find(e), std::string::npos) << "no " << e << "\n" << r.output;
  }
  // A number parser that stops at the first letter would read this key as 7, so the get has to
  // fail on the whole text.
  cimom_test::Run bad = wbemcli({"gi", url("CIM_LogEntry.InstanceID=\"7abc\"")});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find("Failed to Get Instance"), std::string::npos) << bad.output;
}

TEST_F(HardwareE2E, SelGrowsAndClears) {
  // An event the BMC logs (here through its tool) is an entry at once.
  cimom_test::Run added =
      cimom_test::run({(testing_support::TestRoot::build_dir() / "bin/bmcsim-sel").string(), "add",
                       R"({"sensor_type": "fan", "sensor_number": 15, "event_type": "0x01",
           "data": ["0x52", "0x0D", "0x0F"]})"});
  ASSERT_EQ(added.status, 0) << added.output;
  // The default log holds 20 entries, so the new one is number 21, which is also its InstanceID in
  // the get below.
  EXPECT_EQ(added.output, "21\n");
  cimom_test::Run entry = wbemcli({"gi", "-nl", url("CIM_LogEntry.InstanceID=\"21\"")});
  ASSERT_EQ(entry.status, 0) << entry.output;
  EXPECT_NE(entry.output.find("-RecordData=\"*15.0.32*21 2*"), std::string::npos) << entry.output;

  const std::string log = url("CIM_RecordLog.InstanceID=\"IPMI:IPMI Controller 32 SEL Log\"");
  cimom_test::Run cleared = wbemcli({"cm", log, "ClearLog"});
  ASSERT_EQ(cleared.status, 0) << cleared.output;
  EXPECT_NE(cleared.output.find("ClearLog: 0"), std::string::npos) << cleared.output;
  EXPECT_NE(
      cleared.output.find("Job (reference): root/cimv2:CIM_ConcreteJob.InstanceID=\"ClearLog:"),
      std::string::npos)
      << cleared.output;
  // This count comes straight from the simulated BMC, so it proves the clear without relying on
  // the daemon's own answer.
  EXPECT_EQ(sel_size(), 0u) << "the simulated BMC's SEL is empty";
  cimom_test::Run entries = wbemcli({"ein", url("CIM_LogEntry")});
  // An empty log is a successful listing with no names, not an error.
  EXPECT_EQ(entries.status, 0) << entries.output;
  EXPECT_EQ(count(entries.output, "CIM_LogEntry."), 0) << entries.output;
  cimom_test::Run after = wbemcli({"gi", "-nl", log});
  EXPECT_NE(after.output.find("-CurrentNumberOfRecords=0"), std::string::npos) << after.output;

  cimom_test::Run failover =
      wbemcli({"cm", url("CIM_RedundancySet.InstanceID=\"Power Group:22:19:1\""), "FailOver"});
  // The exit status covers only the exchange with the server. The method's own result, 1, appears
  // in the text, so both are checked.
  EXPECT_EQ(failover.status, 0) << failover.output;
  EXPECT_NE(failover.output.find("FailOver: 1"), std::string::npos) << failover.output;
}

}  // namespace
