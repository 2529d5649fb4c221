// The host's processors and memory through the object manager, from the
// default server's SMBIOS tables and variants of them: the published
// values and the ones left out, gets, and tables that are missing or
// cannot be read.

#include <functional>

#include "HardwareRoot.h"
#include "HostRecords.h"

namespace {

using hwtest::HardwareRoot;
using nlohmann::json;

// These tests rewrite the SMBIOS tables in the class root, ask the object manager for processors
// and memory, and compare the published properties, the omitted ones and the status. New tables
// take effect on the next request, so one test can step through several variants without a
// restart. Since a failed request and a host without parts both give an empty list, the status is
// what tells them apart. The naming test stands apart: it calls the record-filling function
// directly and needs no root.
class HostParts : public HardwareRoot {
 protected:
  void tables(const std::function<void(json &)> &change) {
    // The change starts from the default tables, not from the file written last, so edits of an
    // earlier call in the same test do not carry over.
    json t = hwtest::read_json(hwtest::fixtures() + "/smbios.json");
    change(t);
    root_.write("/conf/smbios.json", t.dump());
  }
};

TEST_F(HostParts, ProcessorsOfTheTwoSocketServer) {
  om::Status st;
  auto cpus = enumerate("CIM_Processor", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  // A fatal check, because the lines below index the list directly.
  ASSERT_EQ(cpus.size(), 2u);
  EXPECT_EQ(prop(cpus[0], "DeviceID"), "3:1:0:Processor");
  EXPECT_EQ(prop(cpus[1], "DeviceID"), "3:2:0:Processor");
  for (const CMPIInstance *cpu : cpus) {
    EXPECT_EQ(number(cpu, "Family"), 179);
    EXPECT_EQ(prop(cpu, "ElementName"), "Processor");
    EXPECT_EQ(ints(cpu, "OperationalStatus"), std::vector<long long>{11});
    EXPECT_EQ(number(cpu, "CurrentClockSpeed"), 2400);
    EXPECT_EQ(number(cpu, "MaxClockSpeed"), 3400);
    EXPECT_EQ(number(cpu, "ExternalBusClockSpeed"), 100);
    EXPECT_EQ(number(cpu, "CPUStatus"), 1);
    EXPECT_EQ(number(cpu, "EnabledState"), 2);
    EXPECT_EQ(number(cpu, "RequestedState"), 12);
    EXPECT_EQ(number(cpu, "HealthState"), 5);
    EXPECT_FALSE(has(cpu, "OtherFamilyDescription"));
  }
  const CMPIInstance *got = get(host_device_path("CIM_Processor", "3:2:0:Processor"), &st);
  ASSERT_NE(got, nullptr) << st.message;
  EXPECT_EQ(number(got, "MaxClockSpeed"), 3400);
  // The key is well formed but one past the second socket, so this is a lookup that finds nothing.
  EXPECT_EQ(get(host_device_path("CIM_Processor", "3:3:0:Processor"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");

  // The class has no methods or writes of its own.
  CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
  // The path names a processor that exists, so the refusal here and of the delete below cannot
  // come from a failed lookup.
  EXPECT_FALSE(manager_
                   ->invoke_method(nullptr, host_device_path("CIM_Processor", "3:1:0:Processor"),
                                   "Reset", in, nullptr, out_)
                   .ok());
  EXPECT_FALSE(
      manager_->delete_instance(nullptr, host_device_path("CIM_Processor", "3:1:0:Processor"), out_)
          .ok());

  auto caps = enumerate("CIM_ProcessorCapabilities", &st);
  // Two processors share a single capabilities instance.
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(prop(caps[0], "InstanceID"), "Processor Capabilities1");
  EXPECT_EQ(prop(caps[0], "ElementName"), "Processor Capabilities");
  EXPECT_EQ(number(caps[0], "NumberOfProcessorCores"), 16);
  EXPECT_EQ(number(caps[0], "NumberOfHardwareThreads"), 32);
  EXPECT_FALSE(CMGetProperty(caps[0], "ElementNameEditSupported", nullptr).value.boolean);
  EXPECT_FALSE(has(caps[0], "MaxElementNameLen"));
  EXPECT_TRUE(CMGetProperty(caps[0], "RequestedStatesSupported", nullptr).state & CMPI_nullValue);
  CMPIObjectPath *cap = path("CIM_ProcessorCapabilities");
  CMAddKey(cap, "InstanceID", "Processor Capabilities1", CMPI_chars);
  EXPECT_NE(get(cap, &st), nullptr);
  // Adding the key again replaces its value on the same path, so only the InstanceID differs from
  // the get that succeeded.
  CMAddKey(cap, "InstanceID", "Processor Capabilities2", CMPI_chars);
  EXPECT_EQ(get(cap, &st), nullptr);
}

TEST_F(HostParts, ProcessorTablesOfEveryShape) {
  // The edits are spread over the two processors so that an omitted value can be held against an
  // intact one: processor 0 loses its current speed of 0 but keeps its maximum of 3400.
  tables([](json &t) {
    t["processors"][0]["family"] = 1;
    t["processors"][0]["current_speed_mhz"] = 0;
    t["processors"][1]["max_speed_mhz"] = -5;
    t["processors"][1]["status"] = "disabled_by_user";
  });
  om::Status st;
  auto cpus = enumerate("CIM_Processor", &st);
  ASSERT_EQ(cpus.size(), 2u);
  EXPECT_EQ(prop(cpus[0], "OtherFamilyDescription"), "");
  EXPECT_TRUE(has(cpus[0], "OtherFamilyDescription")) << "family Other: published, empty";
  EXPECT_FALSE(has(cpus[0], "CurrentClockSpeed"));
  EXPECT_EQ(number(cpus[0], "MaxClockSpeed"), 3400);
  EXPECT_FALSE(has(cpus[1], "MaxClockSpeed")) << "a negative speed is unknown";
  // Both values follow from the one status word: an enabled processor gives 1 and 2 in the test
  // above, a disabled one gives 2 and 3.
  EXPECT_EQ(number(cpus[1], "CPUStatus"), 2);
  EXPECT_EQ(number(cpus[1], "EnabledState"), 3);

  // No processors: an empty answer, and capabilities with no counts.
  tables([](json &t) { t["processors"] = json::array(); });
  EXPECT_TRUE(enumerate("CIM_Processor", &st).empty());
  EXPECT_TRUE(st.ok());
  auto caps = enumerate("CIM_ProcessorCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(number(caps[0], "NumberOfProcessorCores"), 0);

  // Tables that cannot be read fail the processors, not the capabilities.
  root_.write("/conf/smbios.json", R"({"processors": [{"handle": 64, "family": 70000}]})");
  EXPECT_TRUE(enumerate("CIM_Processor", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  // Listing names is a separate request with its own error text, so it is checked beside the full
  // listing.
  EXPECT_TRUE(names("CIM_Processor", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
  caps = enumerate("CIM_ProcessorCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(number(caps[0], "NumberOfHardwareThreads"), 0);
}

TEST_F(HostParts, MemoryModulesAndSystemMemory) {
  om::Status st;
  auto dimms = enumerate("CIM_PhysicalMemory", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(dimms.size(), 12u) << "12 of 16 slots hold a module";
  EXPECT_EQ(out_.done_count(), 1) << "the result is closed once";
  const CMPIInstance *a1 = dimms[0];
  EXPECT_EQ(prop(a1, "Tag"), "32:1:0");
  // The entity and instance in parentheses, 32:1, are also the first two parts of the Tag 32:1:0.
  EXPECT_EQ(prop(a1, "ElementName"), "Memory Device(32:1)");
  EXPECT_TRUE(CMGetProperty(a1, "CanBeFRUed", nullptr).value.boolean);
  EXPECT_EQ(number(a1, "Speed"), 3200);
  // 32 GiB in bytes, 34359738368. The LL makes the shift 64 bits wide; as a plain int it would
  // overflow.
  EXPECT_EQ(number(a1, "Capacity"), 32LL << 30);
  EXPECT_EQ(prop(a1, "BankLabel"), "CPU0_DIMM_A1");
  EXPECT_EQ(number(a1, "MemoryType"), 26);
  EXPECT_EQ(number(a1, "FormFactor"), 8);
  EXPECT_EQ(prop(a1, "Manufacturer"), "Example Memory");
  EXPECT_EQ(prop(a1, "Model"), "32GB DDR4-3200 RDIMM");
  EXPECT_EQ(prop(a1, "SerialNumber"), "5A3C1100");
  EXPECT_EQ(prop(a1, "PartNumber"), "EXM32G4R3200-2R");
  EXPECT_EQ(prop(a1, "SKU"), "EXM-RD4-32G");
  CMPIObjectPath *p = path("CIM_PhysicalMemory");
  // The key is taken from the listing itself, so this shows that a listed module, here the last of
  // the 12, can be fetched by its own Tag.
  CMAddKey(p, "Tag", prop(dimms[11], "Tag").c_str(), CMPI_chars);
  CMAddKey(p, "CreationClassName", "CIM_PhysicalMemory", CMPI_chars);
  EXPECT_NE(get(p, &st), nullptr) << st.message;

  auto memory = enumerate("CIM_Memory", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(memory.size(), 1u);
  const CMPIInstance *m = memory[0];
  EXPECT_EQ(prop(m, "DeviceID"), "Memory:IPMI BMC Device.32");
  EXPECT_EQ(prop(m, "ElementName"), "System Memory");
  EXPECT_EQ(number(m, "Access"), 3);
  EXPECT_EQ(ints(m, "OperationalStatus"), std::vector<long long>{11});
  EXPECT_EQ(number(m, "BlockSize"), 4096);
  // Twelve modules of 32 GiB make 384 GiB, or 100663296 blocks of 4096 bytes. ConsumableBlocks is
  // lower by 256 MiB, which is 65536 blocks, and so comes to 100597760.
  EXPECT_EQ(number(m, "NumberOfBlocks"), (384LL << 30) / 4096);
  EXPECT_EQ(number(m, "ConsumableBlocks"), ((384LL << 30) - (256LL << 20)) / 4096);
  EXPECT_EQ(number(m, "EnabledState"), 2);
  EXPECT_EQ(number(m, "RequestedState"), 12);
  EXPECT_EQ(number(m, "HealthState"), 5);
  EXPECT_TRUE(CMGetProperty(m, "Volatile", nullptr).value.boolean);
  EXPECT_NE(get(host_device_path("CIM_Memory", "Memory:IPMI BMC Device.32"), &st), nullptr);
  EXPECT_EQ(get(host_device_path("CIM_Memory", "Memory:IPMI BMC Device.33"), &st), nullptr);
}

// A module's ElementName: the name of its package where the package type
// is Other (1), else the name of its entity ("Other" past the entity
// table), with the entity and its instance.
TEST(MemoryModuleNames, FollowThePackageOrTheEntity) {
  // The rows cover each way to a name and both ends of the entity table: 0 and 53 are inside, 54
  // is the first past it. Entity 300 would turn into 44, a valid index, if it were cut to eight
  // bits, so "Other" shows that the full number is compared. The suffix is joined without a space,
  // as in "Memory Module" and "(8:2)" for the pair 8, 2.
  const struct {
    uint16_t entity, instance;
    const char *name;
  } cases[] = {
      {32, 1, "Memory Device(32:1)"},               // package type 13
      {8, 2, "Memory Module(8:2)"},                 // package type 13
      {19, 1, "Power unit / Power domain (19:1)"},  // package type 1: its own name
      {24, 3, "Sub-Chassis(24:3)"},                 // package type 3: the entity's name
      {3, 1, "Processor(3:1)"},                     // no package type
      {0, 1, "Unspecified(0:1)"},                   // the entity table's first
      {53, 2, "Real Time Clock(RTC)(53:2)"},        // and last
      {54, 1, "Other(54:1)"},                       // past it
      {300, 1, "Other(300:1)"},
  };
  for (const auto &c : cases) {
    // Only the entity and instance are set and the rest stays zero, so the name can depend on
    // nothing else.
    MemoryModuleInfo info{};
    info.EntityID = c.entity;
    info.EntityInstance = c.instance;
    PhysicalMemoryRecord r{};
    ASSERT_EQ(PH_Fill_PhysicalMemory(&r, &info), 0);
    EXPECT_STREQ(r.ElementName, c.name) << c.entity;
  }
}

TEST_F(HostParts, MemoryTablesOfEveryShape) {
  tables([](json &t) {
    json &m = t["memory"]["modules"][0];
    m.erase("manufacturer");
    m.erase("serial_number");
    m.erase("part_number");
    // Two zeros with opposite results: a speed of 0 is left out as unknown, while a memory type of
    // 0 is still published.
    m["speed_mhz"] = 0;
    m["memory_type"] = 0;
  });
  // The list of requested properties ends with a null pointer, which marks its end in place of a
  // length.
  const char *wanted[] = {"MemoryType", "Speed", "Model", "CanBeFRUed", nullptr};
  om::Status st;
  auto dimms = enumerate("CIM_PhysicalMemory", &st, wanted);
  ASSERT_EQ(dimms.size(), 12u);
  EXPECT_FALSE(CMGetProperty(dimms[0], "CanBeFRUed", nullptr).value.boolean);
  // Model is not among the erased fields, yet it goes too: the FRU texts are dropped together.
  EXPECT_FALSE(has(dimms[0], "Model")) << "no FRU texts without FRU data";
  EXPECT_FALSE(has(dimms[0], "Speed"));
  EXPECT_TRUE(has(dimms[0], "MemoryType")) << "named, published also when 0";
  // The exact count would reveal a property that slipped past the requested list.
  EXPECT_EQ(CMGetPropertyCount(dimms[0], nullptr), 4u);

  // No module installed: no system memory either.
  tables([](json &t) {
    // A size of 0 marks an empty slot, so the slots stay in the table but yield no instances.
    for (json &m : t["memory"]["modules"]) m["size_mb"] = 0;
    // The reservation is cleared as well, since it would otherwise exceed a total of zero.
    t["memory"]["reserved_mb"] = 0;
  });
  EXPECT_TRUE(enumerate("CIM_PhysicalMemory", &st).empty());
  EXPECT_TRUE(enumerate("CIM_Memory", &st).empty());
  EXPECT_TRUE(st.ok()) << st.message;

  // Tables that cannot be read: no modules (not an error), no memory size.
  root_.write("/conf/smbios.json", "{\"memory\": ");
  EXPECT_TRUE(enumerate("CIM_PhysicalMemory", &st).empty());
  EXPECT_TRUE(st.ok());
  // The list is as empty as with no modules installed, but here the status carries an error,
  // because the memory size is unknown rather than zero.
  EXPECT_TRUE(enumerate("CIM_Memory", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_TRUE(names("CIM_Memory", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
}

}  // namespace
