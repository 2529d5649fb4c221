// libdmitable over the default server's SMBIOS fixture and variants of it:
// the records handed out, keys-only records, sockets and slots left out,
// and tables that cannot be read.

#include "dmitable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "test_root.h"

namespace {

using nlohmann::json;

// Puts an unchanged copy of the fixture in place before each test. Since the library reads the
// tables on every call, a test can install() a variant at any point and the next call sees it.
class DmiTable : public ::testing::Test {
 protected:
  void SetUp() override { install(fixture()); }
  // Parsed anew on each call, so a test may edit its copy without touching another's.
  static json fixture() {
    std::ifstream in(SMBIOS_DEFAULT_FIXTURE);
    return json::parse(in);
  }
  void install(const json &tables) { root_.write("/conf/smbios.json", tables.dump()); }

  // Owns the block a call hands out and frees it at the end of the scope; a null pointer is fine.
  // Use a new Block for each successful call, because a second answer would overwrite the pointer
  // and leak the first.
  template <class R>
  struct Block {
    R *records = nullptr;
    uint16_t count = 0;
    ~Block() { std::free(records); }
  };
  testing_support::TestRoot root_;
};

TEST_F(DmiTable, ProcessorsOfTheTwoSocketServer) {
  Block<ProcessorInfo> p;
  ASSERT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), 0);
  // An ASSERT, because the loop below indexes both records.
  ASSERT_EQ(p.count, 2);
  for (uint16_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const ProcessorInfo &r = p.records[i];
    EXPECT_EQ(r.EntityID, DMI_ENTITY_PROCESSOR);
    // Instances count from 1 while the array counts from 0.
    EXPECT_EQ(r.EntityInstance, i + 1);
    EXPECT_EQ(r.Index, 0);
    EXPECT_EQ(r.Family, 179);
    EXPECT_EQ(r.ExternalClockMHz, 100);
    EXPECT_EQ(r.MaxSpeedMHz, 3400);
    EXPECT_EQ(r.CurrentSpeedMHz, 2400);
    EXPECT_EQ(r.CoreCount, 16);
    EXPECT_EQ(r.ThreadCount, 32);
    EXPECT_EQ(r.CPUStatus, 1);
    // Follows from CPUStatus 1; it is derived, not read from the tables.
    EXPECT_EQ(r.EnabledState, 2);
    EXPECT_EQ(r.ProcessorID[0], 0xA6);
    EXPECT_STREQ(r.SocketDesignation, i == 0 ? "CPU0" : "CPU1");
  }
}

TEST_F(DmiTable, MemoryOfTheTwoSocketServer) {
  Block<MemoryModuleInfo> m;
  ASSERT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 0, 0), 0);
  ASSERT_EQ(m.count, 12) << "six modules per socket; the empty slots are left out";
  const MemoryModuleInfo &first = m.records[0], &last = m.records[11];
  EXPECT_EQ(first.EntityID, DMI_ENTITY_MEMORY_DEVICE);
  EXPECT_EQ(first.EntityInstance, 1);
  EXPECT_EQ(first.Index, 0);
  // Records keep the order of the file, so the twelfth is slot 5 of the second socket.
  EXPECT_EQ(last.EntityInstance, 2);
  EXPECT_EQ(last.Index, 5);
  // 32 GiB does not fit in 32 bits, so this also catches a size computed too narrowly.
  EXPECT_EQ(first.Capacity, 32ull << 30);
  EXPECT_EQ(first.SpeedMHz, 3200u);
  EXPECT_EQ(first.MemoryType, 26);
  EXPECT_EQ(first.FormFactor, 8);
  EXPECT_EQ(first.HasFRUData, 1);
  EXPECT_STREQ(first.BankLabel, "CPU0_DIMM_A1");
  EXPECT_STREQ(first.Manufacturer, "Example Memory");
  EXPECT_STRNE(first.SerialNumber, last.SerialNumber);

  MemoryInfo info{};
  ASSERT_EQ(SMB_GetMemoryInfo(&info), 0);
  EXPECT_EQ(info.ModuleCount, 12);
  EXPECT_EQ(info.BlockSize, 4096);
  // Twelve modules of 32 GiB make 384 GiB, or 100663296 blocks of 4096 bytes.
  EXPECT_EQ(info.NumberOfBlocks, (384ull << 30) / 4096);
  // The 256 MiB reserved take 65536 blocks off, leaving 100597760.
  EXPECT_EQ(info.ConsumableBlocks, ((384ull << 30) - (256ull << 20)) / 4096);
}

TEST_F(DmiTable, KeysOnlyFillsTheIdentifyingNumbers) {
  Block<ProcessorInfo> p;
  ASSERT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 1, 0), 0);
  ASSERT_EQ(p.count, 2);
  EXPECT_EQ(p.records[1].EntityInstance, 2);
  // The full record has 179 here; with keys only the field keeps the zero from calloc.
  EXPECT_EQ(p.records[1].Family, 0);
  EXPECT_EQ(p.records[1].CoreCount, 0);
  Block<MemoryModuleInfo> m;
  ASSERT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 1, 0), 0);
  // Records 0 to 5 belong to the first socket, so record 7 is the second module of the second
  // socket, slot 1.
  EXPECT_EQ(m.records[7].Index, 1);
  EXPECT_EQ(m.records[7].Capacity, 0u);
}

TEST_F(DmiTable, SocketsKeepTheirNumbers) {
  json t = fixture();
  t["processors"][0]["populated"] = false;
  t["processors"][1]["status"] = "disabled_by_firmware";
  // All three texts have to go, since any one of them alone would keep HasFRUData at 1. The size
  // stays, so the module is still listed first.
  t["memory"]["modules"][0].erase("manufacturer");
  t["memory"]["modules"][0].erase("serial_number");
  t["memory"]["modules"][0].erase("part_number");
  install(t);
  Block<ProcessorInfo> p;
  ASSERT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), 0);
  ASSERT_EQ(p.count, 1);
  EXPECT_EQ(p.records[0].EntityInstance, 2) << "the second socket stays the second";
  EXPECT_EQ(p.records[0].CPUStatus, 3);
  EXPECT_EQ(p.records[0].EnabledState, 3);
  Block<MemoryModuleInfo> m;
  ASSERT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 0, 0), 0);
  EXPECT_EQ(m.records[0].HasFRUData, 0);
}

TEST_F(DmiTable, NoProcessorsIsAnEmptyAnswer) {
  json t = fixture();
  t["processors"] = json::array();
  install(t);
  Block<ProcessorInfo> p;
  // A value the call must overwrite, to tell an answer of 0 from a count left untouched.
  p.count = 7;
  EXPECT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), 0);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.records, nullptr);
}

// Tables that leave a structure out answer for what they have.
TEST_F(DmiTable, MissingStructuresLeaveTheirPartEmpty) {
  json t = fixture();
  t.erase("memory");
  t["processors"][1].erase("cores");
  t["processors"][1].erase("version");
  install(t);
  Block<ProcessorInfo> p;
  ASSERT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), 0);
  // A processor with fields left out is still listed; just those fields are 0 or empty.
  ASSERT_EQ(p.count, 2);
  EXPECT_EQ(p.records[1].CoreCount, 0);
  EXPECT_STREQ(p.records[1].Version, "");
  Block<MemoryModuleInfo> m;
  ASSERT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 0, 0), 0);
  EXPECT_EQ(m.count, 0);
  MemoryInfo info{};
  EXPECT_EQ(SMB_GetMemoryInfo(&info), -1) << "no memory size to tell";
  // The other way round: without processors the list is empty, and the memory answer still
  // succeeds.
  t = fixture();
  t.erase("processors");
  install(t);
  Block<ProcessorInfo> none;
  ASSERT_EQ(SMB_GetProcessorInfo(&none.records, &none.count, 0, 0), 0);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(SMB_GetMemoryInfo(&info), 0);
}

// Each call loads the whole file, so one bad value in the processors also fails the memory calls,
// and the reverse.
TEST_F(DmiTable, UnreadableTablesFailEveryCall) {
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(json &);
  } cases[] = {
      {"family beyond 16 bits", [](json &t) { t["processors"][0]["family"] = 70000; }},
      {"negative speed for an unsigned field", [](json &t) { t["processors"][0]["cores"] = -1; }},
      {"socket name longer than its field",
       [](json &t) { t["processors"][0]["socket"] = std::string(64, 'S'); }},
      {"unknown processor status", [](json &t) { t["processors"][0]["status"] = "asleep"; }},
      {"processor id that is not hexadecimal",
       [](json &t) { t["processors"][0]["processor_id"] = "A6 06 06 00 FF FB EB BF 00"; }},
      {"size of the wrong type", [](json &t) { t["memory"]["modules"][0]["size_mb"] = "32G"; }},
      {"block size 0", [](json &t) { t["memory"]["block_size"] = 0; }},
      {"more reserved than installed", [](json &t) { t["memory"]["reserved_mb"] = 1 << 30; }},
      {"processors not a list", [](json &t) { t["processors"] = 2; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a good fixture each time, so the one spoiled value is the only reason to fail.
    json t = fixture();
    c.spoil(t);
    install(t);
    Block<ProcessorInfo> p;
    Block<MemoryModuleInfo> m;
    MemoryInfo info{};
    EXPECT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), -1);
    EXPECT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 0, 0), -1);
    EXPECT_EQ(SMB_GetMemoryInfo(&info), -1);
    // Loading throws before hand_out stores anything, so the caller's pointer stays null and there
    // is nothing to free.
    EXPECT_EQ(p.records, nullptr);
  }
  // A file cut short, and structures that are not objects.
  std::string whole = fixture().dump();
  // The first two texts fail in the parser. The other two are valid JSON and fail on their
  // entries: a number where a processor belongs, and a null module.
  for (const std::string &text :
       {std::string(""), whole.substr(0, whole.size() / 2),
        std::string(R"({"processors": [3, "CPU1"]})"),
        std::string(R"({"memory": {"block_size": 4096, "modules": [null]}})")}) {
    // Written as raw text, since install() takes parsed JSON and could not produce a broken file.
    root_.write("/conf/smbios.json", text);
    Block<ProcessorInfo> p;
    Block<MemoryModuleInfo> m;
    MemoryInfo info{};
    EXPECT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 0), -1) << text;
    EXPECT_EQ(SMB_GetAllMemoryModuleInfo(&m.records, &m.count, 0, 0), -1) << text;
    EXPECT_EQ(SMB_GetMemoryInfo(&info), -1) << text;
  }
}

// The good fixture is in place here, so each -1 comes from the argument checks, which run before
// the tables are read.
TEST_F(DmiTable, RefusedArguments) {
  Block<ProcessorInfo> p;
  EXPECT_EQ(SMB_GetProcessorInfo(&p.records, &p.count, 0, 1), -1) << "reserved must be 0";
  EXPECT_EQ(SMB_GetProcessorInfo(nullptr, &p.count, 0, 0), -1);
  EXPECT_EQ(SMB_GetAllMemoryModuleInfo(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(SMB_GetMemoryInfo(nullptr), -1);
}

}  // namespace
