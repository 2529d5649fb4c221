// Boot configuration through the object manager: the four classes over the
// store's boot rows, and ChangeBootOrder writing the store's boot order and
// the simulated BMC's boot flags or dual-image boot selector, with every
// refused request leaving both as they were.

#include <thread>

#include "Boot.h"
#include "SystemRoot.h"
#include "bmc_session.h"
#include "smashstore.h"

namespace {

using systest::kBmcName;
using systest::kHostName;

using Flags = std::vector<int>;

// Fixture for the ChangeBootOrder tests. A test sends a request with change(), which goes through
// the object manager, and then looks at the effect with order(), boot_flags() and
// reboot_pending(), which read the store and the simulated BMC directly. The answer and the real
// state are thus checked apart from each other: a request that answers success but wrote nothing
// still fails its test. fault() makes a BMC command fail beforehand, for the paths where the store
// and the BMC could come to disagree.
class Boot : public systest::SystemRoot {
 protected:
  CMPIObjectPath *config(const char *id) {
    return path("CIM_BootConfigSetting", {{"InstanceID", id}});
  }
  CMPIObjectPath *source(const char *id) {
    return path("CIM_BootSourceSetting", {{"InstanceID", id}});
  }
  // ChangeBootOrder on a configuration with these sources, in order.
  Call change(const char *config_id, std::vector<const char *> ids, const char *method = nullptr) {
    CMPIArgs *in = args();
    // The array is sized from ids, so an empty list still sends a "source" argument, with no
    // elements. That is a different request from leaving the argument out, and it is answered with
    // a different message.
    CMPIArray *array =
        CMNewArray(om::broker(), static_cast<CMPICount>(ids.size()), CMPI_ref, nullptr);
    for (CMPICount i = 0; i < ids.size(); ++i) {
      CMPIObjectPath *ref = source(ids[i]);
      // CMPI takes the address of the value, and for a reference the value is the object path
      // pointer itself; hence the address of ref here and of array below.
      CMSetArrayElementAt(array, i, &ref, CMPI_ref);
    }
    CMAddArg(in, "source", &array, CMPI_refA);
    return invoke(config(config_id), method ? method : "ChangeBootOrder", in);
  }

  // The store's boot order, InstanceIDs by place.
  static std::vector<std::string> order() {
    // Uses a handle of its own, opened and closed here, so it can be called between requests
    // without sharing state with them.
    DBHandle h = nullptr;
    boot_order *rows = nullptr;
    int n = 0;
    EXPECT_EQ(db_init(&h), 0);
    EXPECT_EQ(db_get_all_boot_order(h, &n, &rows), 0);
    // Positions count from 1, so the row at position p goes to slot p - 1. With n rows, a gap or a
    // repeated position leaves some slot an empty string: positions 1 and 1 for two rows fill slot
    // 0 twice and leave slot 1 empty, and the comparison in the test then fails.
    std::vector<std::string> ids(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(rows[i].position, 1);
      EXPECT_LE(rows[i].position, n);
      // EXPECT does not stop the function, so the range is tested again before it is used as an
      // index; a position of 0 would otherwise write before the vector.
      if (rows[i].position >= 1 && rows[i].position <= n)
        ids[static_cast<std::size_t>(rows[i].position - 1)] = rows[i].instance_id;
    }
    // The rows come back in memory that the caller has to free.
    std::free(rows);
    db_close(h);
    return ids;
  }
  // The order that a refused or undone request must leave behind. It has to match the boot order
  // rows of the store fixture, so a change to the fixture's order needs the same change here.
  static std::vector<std::string> fixture_order() {
    return {"HostBootSource:HardDisk", "HostBootSource:PXE", "HostBootSource:CDDVD",
            "HostBootSource:USB"};
  }

  // The simulated BMC's boot flags, and whether a BMC reboot is pending (a
  // boot selector naming the image the BMC does not run).
  static Flags boot_flags() {
    uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {};
    testing_support::with_bmc([&](IPMISession *s) {
      EXPECT_EQ(LIBIPMI_HL_GetSystemBootOptions_BootFlags(s, flags, 30), 0);
    });
    // Widened to int so that the bytes compare with plain lists such as Flags{0x80, 0x14, ...} and
    // print as numbers when a test fails.
    return Flags(flags, flags + sizeof flags);
  }
  static int reboot_pending() {
    // Starts at a value that is neither 0 nor 1, so a read that leaves it untouched matches
    // neither answer the tests expect.
    uint8_t status = 0xFF;
    testing_support::with_bmc([&](IPMISession *s) {
      EXPECT_EQ(LIBIPMI_HL_ZOQGetDualImage_RebootStatus(s, &status, 30), 0);
    });
    return status;
  }
  // The fault has to be used up by the request under test: OrderTheBmcRefusesIsUndone reads the
  // flags back through the very command it made fail and expects that read to work. ASSERT_TRUE
  // leaves this helper but not the calling test.
  static void fault(const char *command) {
    std::string error;
    ASSERT_TRUE(bmcsim::set_fault({command, bmcsim::FaultMode::kCompletionCode, 0xC3, 1}, &error))
        << error;
  }
};

TEST_F(Boot, ClassesListTheStoredBootRows) {
  om::Status st;
  auto sources = enumerate("CIM_BootSourceSetting", &st);
  // The size is asserted, not just expected, because the lines below index up to sources[5]. They
  // also rely on the rows being listed in the fixture's order.
  ASSERT_EQ(sources.size(), 6u) << st.message;
  EXPECT_EQ(prop(sources[2], "InstanceID"), "HostBootSource:CDDVD");
  EXPECT_EQ(prop(sources[2], "BootString"), "CD/DVD");
  EXPECT_EQ(prop(sources[2], "StructuredBootString"), "CIM:CD/DVD:1");
  EXPECT_EQ(number(sources[2], "FailThroughSupported"), 1);
  EXPECT_EQ(prop(sources[5], "StructuredBootString"), "BMC:FirmwareImage:2");
  EXPECT_FALSE(has(sources[5], "BIOSBootString")) << "an empty text is left out";

  auto configs = enumerate("CIM_BootConfigSetting", &st);
  ASSERT_EQ(configs.size(), 2u) << st.message;
  EXPECT_EQ(prop(configs[1], "ElementName"), "BMC boot configuration");

  auto services = enumerate("CIM_BootService", &st);
  ASSERT_EQ(services.size(), 2u) << st.message;
  EXPECT_EQ(prop(services[0], "SystemName"), kHostName);
  EXPECT_EQ(prop(services[1], "SystemName"), kBmcName);
  EXPECT_EQ(prop(services[1], "ElementName"), "BMC boot service");
  EXPECT_NE(get(path("CIM_BootService", {{"Name", "SP Boot Service"},
                                         {"SystemCreationClassName", "CIM_SPComputerSystem"},
                                         {"CreationClassName", "CIM_BootService"},
                                         {"SystemName", kBmcName}})),
            nullptr);

  auto caps = enumerate("CIM_BootServiceCapabilities", &st);
  ASSERT_EQ(caps.size(), 2u) << st.message;
  EXPECT_EQ(number(caps[0], "ElementNameEditSupported"), 0);
  EXPECT_EQ(ints(caps[0], "BootConfigCapabilities"), (std::vector<long long>{2}));

  // Gets read the row by its key and match it exactly.
  struct Case {
    // One get: the class, the InstanceID asked for, and whether a row must be found.
    const char *cls, *id;
    bool found;
  } gets[] = {
      {"CIM_BootSourceSetting", "HostBootSource:PXE", true},
      {"CIM_BootSourceSetting", "hostbootsource:pxe", false},
      {"CIM_BootSourceSetting", "HostBootSource:Tape", false},
      {"CIM_BootConfigSetting", "SPBootConfigSetting", true},
      {"CIM_BootConfigSetting", "spbootconfigsetting", false},
      {"CIM_BootServiceCapabilities", "HostBootServiceCapabilities", true},
      {"CIM_BootServiceCapabilities", "NoSuchCapabilities", false},
  };
  for (const Case &c : gets) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.id);
    // InstanceID must match letter for letter here, while ChangeBootOrder accepts a configuration
    // name such as "hostbootconfigsetting". The two lookups follow different rules, so a shared
    // comparison would break one of them.
    const CMPIInstance *inst = get(path(c.cls, {{"InstanceID", c.id}}), &st);
    EXPECT_EQ(inst != nullptr, c.found) << st.message;
    if (c.found) {
      EXPECT_EQ(prop(inst, "InstanceID"), c.id);
    } else {
      EXPECT_EQ(st.message, "Failed to Get Instance");
    }
  }
}

TEST_F(Boot, BootServiceOfNeitherSystemFailsTheEnumeration) {
  // The first row is good and the second names a class that is neither computer system. One such
  // row fails the whole enumeration; the good row is not returned as a partial success.
  seed_store({{"boot_service",
               {{{"system_creation_class_name", "cim_spcomputersystem"},
                 {"creation_class_name", "CIM_BootService"},
                 {"name", "SP Boot Service"}},
                {{"system_creation_class_name", "CIM_Chassis"},
                 {"creation_class_name", "CIM_BootService"},
                 {"name", "Chassis Boot Service"}}}}});
  om::Status st;
  enumerate("CIM_BootService", &st);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  seed_store({{"boot_service",
               {{{"system_creation_class_name", "cim_spcomputersystem"},
                 {"creation_class_name", "CIM_BootService"},
                 {"name", "SP Boot Service"}}}}});
  // The seeded row has no system name. SystemName is worked out from the system class name, which
  // is why "cim_spcomputersystem" must lead to the BMC's name.
  auto services = enumerate("CIM_BootService", &st);
  ASSERT_EQ(services.size(), 1u) << st.message;
  EXPECT_EQ(prop(services[0], "SystemName"), kBmcName) << "the class name in any letter case";
}

TEST_F(Boot, HostOrderSetsTheNextBootDevice) {
  testing_support::with_bmc([](IPMISession *s) {
    // The override starts invalid, and the last three bytes are distinct and nonzero, so a change
    // that cleared or swapped them would show up in the comparison below.
    const uint8_t before[] = {0x00, 0x00, 0x11, 0x22, 0x33};
    ASSERT_EQ(LIBIPMI_HL_SetSystemBootOptions_BootFlags(s, before, 30), 0);
  });
  // The first source decides the override: CD/DVD gives selector byte 0x14, and PXE behind it has
  // no effect on the flags.
  Call call = change("HostBootConfigSetting", {"HostBootSource:CDDVD", "HostBootSource:PXE"});
  ASSERT_EQ(call.status.rc, CMPI_RC_OK) << call.status.message;
  EXPECT_EQ(call.return_value, 0);
  EXPECT_EQ(call.done, 1);
  EXPECT_EQ(job_name(call.job), "ChangeBootOrder");
  // Throughout these tests job state 7 goes with return value 0, and state 10 with return value 2
  // and a job error.
  EXPECT_EQ(job_state(call.job), 7);
  EXPECT_EQ(boot_flags(), (Flags{0x80, 0x14, 0x11, 0x22, 0x33}))
      << "valid for the next boot, CD/DVD, the other bytes as they were";
  // The request replaces the stored order instead of moving entries within it: four rows before,
  // just the two named ones after.
  EXPECT_EQ(order(), (std::vector<std::string>{"HostBootSource:CDDVD", "HostBootSource:PXE"}));

  // The configuration's name in another letter case; each known device.
  struct Case {
    const char *id;
    int selector;
  } devices[] = {{"HostBootSource:PXE", 0x04},
                 {"HostBootSource:HardDisk", 0x08},
                 {"HostBootSource:USB", 0x3C}};
  for (const Case &c : devices) {
    // A one-entry order puts the device first, so the selector byte depends on this source alone.
    call = change("hostbootconfigsetting", {c.id});
    EXPECT_EQ(call.return_value, 0) << c.id << " " << call.status.message;
    EXPECT_EQ(boot_flags()[1], c.selector) << c.id;
  }

  // A device the selector table does not know: no override, flags valid.
  seed_store({{"boot_source_setting",
               {{{"instance_id", "HostBootSource:SAN"}, {"boot_string", "iSCSI"}}}}});
  call = change("HostBootConfigSetting", {"HostBootSource:SAN"});
  EXPECT_EQ(call.return_value, 0) << call.status.message;
  // The loop ended with USB, so the selector byte held 0x3C. Reading 0x00 here shows that an
  // unknown device clears the former selector rather than leaving it in force.
  EXPECT_EQ(boot_flags(), (Flags{0x80, 0x00, 0x11, 0x22, 0x33}));
}

TEST_F(Boot, BmcOrderSelectsTheFirmwareImage) {
  // Image 1 is the running image in the fixture, so nothing is pending at the start. The later
  // expectations of 1 and then 0 depend on this.
  ASSERT_EQ(reboot_pending(), 0);
  // As for the host, the first source counts. Its image number is taken from the structured boot
  // string, in the form "BMC:FirmwareImage:2".
  Call call = change("SPBootConfigSetting", {"SPBootSource:Image2", "SPBootSource:Image1"});
  ASSERT_EQ(call.status.rc, CMPI_RC_OK) << call.status.message;
  EXPECT_EQ(call.return_value, 0);
  EXPECT_EQ(job_state(call.job), 7);
  EXPECT_EQ(reboot_pending(), 1) << "image 2 boots at the next BMC restart";
  EXPECT_EQ(order(), (std::vector<std::string>{"SPBootSource:Image2", "SPBootSource:Image1"}));
  // A BMC order must not touch the host's override. The count can be compared with 0 because this
  // test sets no boot flags itself.
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_SetSystemBootOptions_BootFlags"), 0);

  call = change("spbootconfigsetting", {"SPBootSource:Image1"});
  EXPECT_EQ(call.return_value, 0) << call.status.message;
  EXPECT_EQ(reboot_pending(), 0) << "back to the running image";
}

// Requests that must change nothing: the status each answers, and the
// boot order, the boot flags and the image selector as they were.
TEST_F(Boot, RefusedOrdersChangeNothing) {
  // Seeding replaces a table's rows, so the two odd sources are added to the fixture's own rows;
  // otherwise the valid names in the cases below would be unknown as well.
  nlohmann::json sources =
      systest::read_json(systest::fixtures() + "/store.json")["main"]["boot_source_setting"];
  sources.push_back({{"instance_id", "SPBootSource:Recovery"},
                     {"boot_string", "Recovery"},
                     {"structured_boot_string", "BMC recovery image"}});
  sources.push_back({{"instance_id", "SPBootSource:Odd"},
                     {"boot_string", "Odd"},
                     {"structured_boot_string", "BMC:FirmwareImage:x2"}});
  seed_store({{"boot_source_setting", sources}});
  // Taken before the first request, as the baseline that the flags are compared with after each
  // refusal.
  const Flags flags = boot_flags();
  // One refused request: a label for the trace, the configuration, the sources in order and the
  // status message.
  struct Case {
    const char *what, *config;
    std::vector<const char *> sources;
    const char *message;
  } cases[] = {
      {"an empty order", "HostBootConfigSetting", {}, "Invalid Boot Source Setting Array"},
      {"an unknown source",
       "HostBootConfigSetting",
       {"HostBootSource:PXE", "HostBootSource:Tape"},
       "Invalid Boot Source Setting Array"},
      {"a source twice",
       "HostBootConfigSetting",
       {"HostBootSource:PXE", "HostBootSource:USB", "HostBootSource:PXE"},
       "Invalid Boot Source Setting Array"},
      {"a name in another letter case",
       "HostBootConfigSetting",
       {"HostBootSource:PXE", "HostBootSource:usb"},
       "Invalid Boot Source Setting Array"},
      {"the BMC's images for the host",
       "HostBootConfigSetting",
       {"SPBootSource:Image2"},
       "Invalid Boot Source Setting Array"},
      {"a host device for the BMC",
       "SPBootConfigSetting",
       {"SPBootSource:Image1", "HostBootSource:PXE"},
       "Invalid Boot Source Setting Array"},
      {"an image without its number",
       "SPBootConfigSetting",
       {"SPBootSource:Recovery"},
       "Invalid Boot Source Setting Array"},
      {"an image number that is no number",
       "SPBootConfigSetting",
       {"SPBootSource:Odd"},
       "Invalid Boot Source Setting Array"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases begin with a valid source, such as PXE followed by "HostBootSource:Tape". They
    // show that the whole list is checked before anything is written; checking while writing would
    // leave PXE stored as the new order.
    Call call = change(c.config, c.sources);
    EXPECT_EQ(call.status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
    EXPECT_EQ(call.status.message, c.message);
    EXPECT_EQ(call.return_value, 2);
    EXPECT_EQ(call.done, 1);
    EXPECT_EQ(job_name(call.job), "ChangeBootOrder");
    // The refusal is recorded as a failed job, so the job already exists when the sources are
    // checked.
    EXPECT_EQ(job_state(call.job), 10);
    EXPECT_TRUE(has_error(call.job));
    EXPECT_EQ(order(), fixture_order());
    EXPECT_EQ(boot_flags(), flags);
    EXPECT_EQ(reboot_pending(), 0);
  }

  // No "source" at all, or not an array of references.
  CMPIArgs *in = args();
  Call call = invoke(config("HostBootConfigSetting"), "ChangeBootOrder", in);
  EXPECT_EQ(call.status.message, "Boot Source Setting is Empty");
  EXPECT_EQ(job_state(call.job), 10);
  // The same argument set is used again, now with "source" as a string. A wrong type is answered
  // just like a missing argument.
  add(in, "source", "HostBootSource:PXE");
  call = invoke(config("HostBootConfigSetting"), "ChangeBootOrder", in);
  EXPECT_EQ(call.status.message, "Boot Source Setting is Empty");
  EXPECT_EQ(call.return_value, 2);

  // Neither configuration; another method.
  call = change("DiagBootConfigSetting", {"HostBootSource:PXE"});
  EXPECT_EQ(call.status.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_EQ(call.status.message, "Invalid Boot Configuration Instance");
  // An unknown configuration ends with an error status and no return value, unlike a bad source
  // list, which returns 2 together with its job.
  EXPECT_FALSE(call.returned);
  // Counted after the request above, so the comparison covers the misnamed method alone.
  const int jobs = job_count();
  call = change("HostBootConfigSetting", {"HostBootSource:PXE"}, "ChangeBootOrders");
  EXPECT_EQ(call.status.message, "Method Not Supported");
  EXPECT_EQ(call.return_value, 2);
  EXPECT_EQ(call.done, 1);
  EXPECT_EQ(job_count(), jobs) << "no job for another method";
  EXPECT_EQ(order(), fixture_order());
}

// A BMC that refuses the change: the job fails and the store's boot order
// is the former one again.
TEST_F(Boot, OrderTheBmcRefusesIsUndone) {
  // A request that is valid in itself, and the BMC command that fails under it. Reading the flags
  // is one of the commands because a host order keeps the bytes it does not set and so has to read
  // them first.
  struct Case {
    const char *config, *source, *command;
  } cases[] = {
      {"HostBootConfigSetting", "HostBootSource:CDDVD",
       "LIBIPMI_HL_SetSystemBootOptions_BootFlags"},
      {"HostBootConfigSetting", "HostBootSource:CDDVD",
       "LIBIPMI_HL_GetSystemBootOptions_BootFlags"},
      {"SPBootConfigSetting", "SPBootSource:Image2", "LIBIPMI_HL_ZOQSetDualImage_FWBootSelector"},
  };
  const Flags flags = boot_flags();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // Set after the baseline was read and right before the request, so that the request is what
    // meets the fault.
    fault(c.command);
    Call call = change(c.config, {c.source});
    EXPECT_EQ(call.status.message, "Failed in Change Boot Order");
    EXPECT_EQ(call.return_value, 2);
    EXPECT_EQ(job_state(call.job), 10);
    EXPECT_EQ(order(), fixture_order());
    EXPECT_EQ(boot_flags(), flags);
    EXPECT_EQ(reboot_pending(), 0);
  }
  // A single-image BMC has no image to select.
  nlohmann::json bmc = systest::read_json(systest::fixtures() + "/bmc.json");
  bmc["sensors"] = nlohmann::json::array();
  // Now even image 1, the one already running, cannot be selected. The stored order can still be
  // compared with the fixture's because the requests in the loop were undone.
  bmc["dual_image"]["supported"] = false;
  std::string error;
  ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
  Call call = change("SPBootConfigSetting", {"SPBootSource:Image1"});
  EXPECT_EQ(call.status.message, "Failed in Change Boot Order");
  EXPECT_EQ(order(), fixture_order());
}

// The host's boot device override as the boot flags hold it: the selector
// while the flags are valid, none otherwise; a failed read is a failure.
TEST_F(Boot, CurrentBootDeviceReadsTheValidOverride) {
  // The top bit of the first byte makes the override valid, so 0x80 and 0xC0 both count. The
  // device is the selector byte shifted right by two: 0x14 gives 5 and 0x3C gives 15. With 0x00
  // first, the same 0x14 gives 0.
  struct Case {
    uint8_t valid, selector;
    int32_t device;
  } cases[] = {{0x80, 0x14, 0x05}, {0xC0, 0x3C, 0x0F}, {0x00, 0x14, 0}};
  for (const Case &c : cases) {
    testing_support::with_bmc([&](IPMISession *s) {
      const uint8_t flags[] = {c.valid, c.selector, 0, 0, 0};
      ASSERT_EQ(LIBIPMI_HL_SetSystemBootOptions_BootFlags(s, flags, 30), 0);
    });
    // Starts at -1 so that the 0 expected for an invalid override must have been written by the
    // call.
    int32_t device = -1;
    EXPECT_EQ(PH_GetCurrentBootDevice(&device), 0);
    EXPECT_EQ(device, c.device) << std::hex << int{c.valid} << " " << int{c.selector};
  }
  fault("LIBIPMI_HL_GetSystemBootOptions_BootFlags");
  int32_t device = -1;
  EXPECT_EQ(PH_GetCurrentBootDevice(&device), -1);
  // A failed read also sets the device to 0, the value that stands for no override. The return
  // value is what tells the two apart.
  EXPECT_EQ(device, 0);
}

// Orders requested at once are each written whole: the store ends with
// one of them, never a mixture.
TEST_F(Boot, ConcurrentOrdersDoNotInterleave) {
  // The two orders differ in length and in first device, so rows of one left among the other, or
  // flags from one beside the store rows of the other, can be detected.
  const std::vector<const char *> a = {"HostBootSource:USB", "HostBootSource:CDDVD",
                                       "HostBootSource:PXE", "HostBootSource:HardDisk"};
  const std::vector<const char *> b = {"HostBootSource:PXE", "HostBootSource:HardDisk"};
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread writes just its own element, so the answers
  // need no lock. They are read after the joins.
  std::vector<long long> answers(8, -1);
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] {
      // Each thread opens its own request scope before it builds any CMPI object. The index is
      // captured by value because the loop moves on while the thread runs.
      om::RequestScope scope;
      answers[i] = change("HostBootConfigSetting", i % 2 ? a : b).return_value;
    });
  for (std::thread &t : threads) t.join();
  for (long long answer : answers) EXPECT_EQ(answer, 0);
  std::vector<std::string> last = order();
  EXPECT_TRUE(last == std::vector<std::string>(a.begin(), a.end()) ||
              last == std::vector<std::string>(b.begin(), b.end()))
      << ::testing::PrintToString(last);
  // Writing the store and setting the flags must act as one step. If another request could come
  // between them, the store might end with USB first while the flags named PXE.
  EXPECT_EQ(boot_flags()[1], last[0] == "HostBootSource:USB" ? 0x3C : 0x04)
      << "the flags follow the order that was written last";
}

}  // namespace
