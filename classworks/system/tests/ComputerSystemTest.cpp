// The host and BMC computer systems through the object manager with the
// real libClassWorks, the data store and the simulated BMC: the instances
// and the names scoped classes use for them, the store and BMC conditions
// that change them, and RequestStateChange on both.

#include <filesystem>

#include "SystemRoot.h"

namespace {

using systest::kBmcName;
using systest::kHostName;

// Fixture for the host and BMC computer systems. host() and bmc() build full instance paths,
// request_state() invokes a state change on one of them, and requested() reads the stored
// RequestedState back through a get. Tests compare the method's answer and job with that property
// and with what reached the simulated chassis or the reboot command, so a change in one that is
// not matched in the others is noticed.
class ComputerSystems : public systest::SystemRoot {
 protected:
  // Both keys are given because a path with just the Name is refused as "Key Property Missing"
  // when a method is invoked on it.
  CMPIObjectPath *host() {
    return path("CIM_HostComputerSystem",
                {{"Name", kHostName}, {"CreationClassName", "CIM_HostComputerSystem"}});
  }
  CMPIObjectPath *bmc() {
    return path("CIM_SPComputerSystem",
                {{"Name", kBmcName}, {"CreationClassName", "CIM_SPComputerSystem"}});
  }
  Call request_state(const CMPIObjectPath *system, int state,
                     const char *method = "RequestStateChange") {
    CMPIArgs *in = args();
    // A negative state sends the call without the argument; other values are passed as the 16-bit
    // type that the method expects.
    if (state >= 0) add(in, "RequestedState", static_cast<CMPIUint16>(state));
    return invoke(system, method, in);
  }
  long long requested(const CMPIObjectPath *system) {
    const CMPIInstance *i = get(system);
    // A missing instance gives -1, which is none of the states that the tests expect, so it cannot
    // pass for a stored value.
    return i ? number(i, "RequestedState") : -1;
  }
};

TEST_F(ComputerSystems, TheTwoSystemsAndTheNamesTheirScopedClassesCarry) {
  om::Status st;
  auto hosts = enumerate("CIM_HostComputerSystem", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(hosts.size(), 1u);
  const CMPIInstance *h = hosts[0];
  EXPECT_EQ(prop(h, "Name"), kHostName);
  EXPECT_EQ(prop(h, "ElementName"), kHostName);
  EXPECT_EQ(texts(h, "IdentifyingDescriptions"),
            (std::vector<std::string>{"CIM:GUID", "CIM:Model:SerialNumber", "CIM:Tag"}));
  // This list runs parallel to IdentifyingDescriptions above, entry by entry: the second
  // description, "CIM:Model:SerialNumber", names the model and serial number held in the second
  // entry here. Adding or dropping an entry in one list means doing the same in the other.
  EXPECT_EQ(texts(h, "OtherIdentifyingInfo"),
            (std::vector<std::string>{"CIM:32", "CIM:DS2S-1U:SRV2403040017", "CIM:0:0"}));
  EXPECT_EQ(ints(h, "OperationalStatus"), std::vector<long long>{2});
  EXPECT_EQ(ints(h, "Dedicated"), std::vector<long long>{0});
  EXPECT_EQ(number(h, "EnabledState"), 2);
  // 12 is what the property shows while no state change has been requested.
  EXPECT_EQ(number(h, "RequestedState"), 12);
  EXPECT_EQ(number(h, "HealthState"), 5);

  auto bmcs = enumerate("CIM_SPComputerSystem", &st);
  ASSERT_EQ(bmcs.size(), 1u) << st.message;
  const CMPIInstance *b = bmcs[0];
  EXPECT_EQ(prop(b, "Name"), kBmcName);
  EXPECT_EQ(prop(b, "ElementName"), kBmcName);
  EXPECT_EQ(texts(b, "IdentifyingDescriptions"),
            std::vector<std::string>{"Manufacturer ID-Product ID"});
  // Manufacturer 32473 (D9 7E 00) and product 0x0C3A (3A 0C), byte by byte.
  EXPECT_EQ(texts(b, "OtherIdentifyingInfo"), std::vector<std::string>{"2171260-5812"});
  EXPECT_EQ(ints(b, "OperationalStatus"), std::vector<long long>{11});
  EXPECT_EQ(ints(b, "Dedicated"), std::vector<long long>{28});

  // Every scoped class names the systems as they name themselves.
  for (const CMPIInstance *service : enumerate("CIM_PowerManagementService")) {
    // The service's system class decides which of the two names it must carry, so the loop does
    // not depend on the order of the services.
    std::string system = prop(service, "SystemCreationClassName");
    EXPECT_EQ(prop(service, "SystemName"),
              system == "CIM_HostComputerSystem" ? kHostName : kBmcName);
  }

  // Names only: keys, and a get by them.
  auto paths = names("CIM_HostComputerSystem", &st);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(CMGetKeyCount(paths[0], nullptr), 2u);
  EXPECT_NE(get(host()), nullptr);
  EXPECT_NE(get(bmc()), nullptr);
}

// The host's Name follows the device record, as SystemName does, even when
// the record's identifier is not the live Device ID; a comma in a FRU text
// stays in its entry; no FRU record lists no host.
TEST_F(ComputerSystems, StoreRowsShapeTheHost) {
  nlohmann::json devices =
      systest::read_json(systest::fixtures() + "/store.json")["main"]["device"];
  // The second device row is the host's. Its identifier becomes the last part of the Name and also
  // the first OtherIdentifyingInfo entry, so both must change to "host-7" together.
  devices[1]["identifier"] = "host-7";
  // The commas would show up if the entries were joined with commas and split again:
  // "CIM:DS2S,1U:SRV,17" would fall into three pieces and the list would have five entries instead
  // of three.
  seed_store({{"device", devices},
              {"fru_info", {{{"fru_id", 0}, {"model", "DS2S,1U"}, {"serial_number", "SRV,17"}}}}});
  auto hosts = enumerate("CIM_HostComputerSystem");
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(prop(hosts[0], "Name"), "Unknown.IPMI BMC DeviceID.host-7");
  EXPECT_EQ(texts(hosts[0], "OtherIdentifyingInfo"),
            (std::vector<std::string>{"CIM:host-7", "CIM:DS2S,1U:SRV,17", "CIM:0:0"}));
  auto services = enumerate("CIM_PowerManagementService");
  ASSERT_FALSE(services.empty());
  EXPECT_EQ(prop(services[0], "SystemName"), "Unknown.IPMI BMC DeviceID.host-7");

  seed_store({{"fru_info", nlohmann::json::array()}});
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_HostComputerSystem", &st).empty());
  // Having no FRU record is not an error for an enumeration: the list is empty and the status is
  // OK. A BMC that does not answer, tested next, gives a failed status instead.
  EXPECT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(get(host(), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

TEST_F(ComputerSystems, ABmcThatDoesNotAnswerListsNoSystem) {
  // Both systems depend on the Device ID, so this one fault must fail the host's listings as well
  // as the BMC's. It is set once and has to last through the four cases.
  bmcsim::Fault silent;
  silent.command = "LIBIPMI_HL_GetDeviceID";
  silent.mode = bmcsim::FaultMode::kTimeout;
  ASSERT_TRUE(bmcsim::set_fault(silent));
  struct Case {
    const char *cls;
    bool names_only;
    const char *message;
  } cases[] = {{"CIM_HostComputerSystem", false, "Failed to Enumerate Instance"},
               {"CIM_HostComputerSystem", true, "Failed to Enumerate Instance Names"},
               {"CIM_SPComputerSystem", false, "Failed to Enumerate Instance"},
               {"CIM_SPComputerSystem", true, "Failed to Enumerate Instance Names"}};
  for (const Case &c : cases) {
    // A fresh status for each case, so that a message left by the case before cannot satisfy the
    // checks.
    om::Status st;
    if (c.names_only)
      names(c.cls, &st);
    else
      enumerate(c.cls, &st);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.cls;
    EXPECT_EQ(st.message, c.message) << c.cls;
  }
}

TEST_F(ComputerSystems, HostRequestStateChangeSwitchesChassisPower) {
  // One power request: the chassis state before it, the state asked for, and what is expected
  // afterwards. A successful request stores its state. A command that fails stores 0, replacing
  // the former value, while a state that is not supported leaves the former value alone.
  struct Case {
    const char *what;
    bool on_before;
    int state;
    const char *fault;  // a power command that fails, or nullptr
    long long return_value;
    bool on_after;
    long long stored;  // RequestedState afterwards
  } cases[] = {
      {"soft off", true, 3, nullptr, 0, false, 3},
      {"power up", false, 2, nullptr, 0, true, 2},
      {"power cycle", true, 11, nullptr, 0, true, 11},
      {"unsupported state", true, 4, nullptr, 2, true, 11},
      // A cycle of a host that is off is refused by the chassis (0xD5).
      {"power cycle refused", false, 11, nullptr, 2, false, 0},
      {"soft off failing", true, 3, "LIBIPMI_HL_SoftOff", 2, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bmcsim::clear_faults());
    // The starting power state is reached with the same method, which also stores 2 or 3. In the
    // refused power cycle, for example, 3 is stored first, so the 0 read at the end must come from
    // the failed request.
    request_state(host(), c.on_before ? 2 : 3);
    ASSERT_EQ(powered(), c.on_before);
    if (c.state == 4) request_state(host(), 11);  // a stored value to keep
    if (c.fault) {
      // The fault is set once the starting state has been reached, so that it concerns the request
      // under test and not the preparation.
      bmcsim::Fault fault;
      fault.command = c.fault;
      ASSERT_TRUE(bmcsim::set_fault(fault));
    }
    // The preparation sends power commands too, so the count is taken here and the difference is
    // what this request sent.
    long long before = power_commands();
    Call call = request_state(host(), c.state);
    long long commanded = power_commands() - before;
    // A failed power command does not make the method call itself fail: the status stays OK, and
    // the return value 2 and the job's error report it.
    ASSERT_TRUE(call.status.ok()) << call.status.message;
    EXPECT_EQ(call.return_type, CMPI_uint32);
    EXPECT_EQ(call.return_value, c.return_value);
    EXPECT_EQ(call.done, 1);
    ASSERT_FALSE(call.job.empty());
    EXPECT_EQ(job_name(call.job), "Host_RequestStateChange");
    EXPECT_EQ(job_state(call.job), c.return_value == 0 ? 7 : 10);
    EXPECT_EQ(has_error(call.job), c.return_value != 0);
    ASSERT_TRUE(bmcsim::clear_faults());
    EXPECT_EQ(powered(), c.on_after);
    EXPECT_EQ(requested(host()), c.stored);
    // Commands that the chassis refuses are counted as well, so those cases expect 1. An
    // unsupported state must be turned down before anything is sent.
    EXPECT_EQ(commanded, c.state == 4 ? 0 : 1);
  }
}

TEST_F(ComputerSystems, BadRequestsAreRefusedBeforeAnyJob) {
  CMPIArgs *wrong_type = args();
  add(wrong_type, "RequestedState", "two");
  struct Case {
    // The cases also fix which problem is reported first. "RequestPowerStateChange" comes without
    // arguments yet is answered as an unknown method, and the path with "Tag" lacks its Name yet
    // is answered as having an unknown key.
    const char *what;
    CMPIObjectPath *target;
    const char *method;
    CMPIArgs *in;
    CMPIrc rc;
    const char *message;
  } cases[] = {
      {"no RequestedState", host(), "RequestStateChange", args(), CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid"},
      {"RequestedState not a number", bmc(), "RequestStateChange", wrong_type,
       CMPI_RC_ERR_INVALID_PARAMETER, "RequestedState Parameter is Invalid"},
      {"another method", host(), "RequestPowerStateChange", args(), CMPI_RC_ERR_METHOD_NOT_FOUND,
       "No such method available"},
      // The object manager hands the key on spelled as the class declares it.
      {"a key in another case",
       path("CIM_HostComputerSystem",
            {{"name", kHostName}, {"CreationClassName", "CIM_HostComputerSystem"}}),
       "RequestStateChange", args(), CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid"},
      {"an unknown key",
       path("CIM_SPComputerSystem", {{"Tag", "x"}, {"CreationClassName", "CIM_SPComputerSystem"}}),
       "RequestStateChange", args(), CMPI_RC_ERR_NO_SUCH_PROPERTY, "No Such Key Property"},
      {"a key missing", path("CIM_SPComputerSystem", {{"Name", kBmcName}}), "RequestStateChange",
       args(), CMPI_RC_ERR_FAILED, "Key Property Missing"},
  };
  int jobs = job_count();
  for (const Case &c : cases) {
    // For the key spelled "name", the answer about RequestedState is the proof that the path was
    // accepted: the request got past the key check and stopped at the missing argument.
    Call call = invoke(c.target, c.method, c.in);
    EXPECT_EQ(call.status.rc, c.rc) << c.what;
    EXPECT_EQ(call.status.message, c.message) << c.what;
    EXPECT_TRUE(call.job.empty()) << c.what;
  }
  EXPECT_EQ(job_count(), jobs);
  EXPECT_TRUE(powered());

  CMPIArgs *in = args();
  add(in, "RequestedState", CMPIUint16{3});
  // The method name is matched in any letter case, so this request is carried out and turns the
  // host off; that is why it comes after the check that the host is still powered.
  Call lower_case = invoke(host(), "requeststatechange", in);
  EXPECT_TRUE(lower_case.status.ok());
  EXPECT_EQ(lower_case.return_value, 0);
}

TEST_F(ComputerSystems, BmcResetRebootsAndIsPendingUntilTheBmcStartsAgain) {
  // The marker file is what keeps a BMC reset pending. RequestedState reads 11 while the marker
  // belongs to the running boot, and 12 when there is none.
  const auto marker = root_.path() / "conf/spcs_reqstatechange_reboot";
  Call refused = request_state(bmc(), 2);
  EXPECT_EQ(refused.return_value, 2);
  // Unlike the badly formed requests above, an unsupported state for the BMC does get a job, which
  // ends with an error.
  EXPECT_EQ(job_name(refused.job), "SP_RequestStateChange");
  EXPECT_EQ(has_error(refused.job), true);
  EXPECT_EQ(commands(), "") << "no reboot for another state";

  Call reset = request_state(bmc(), 11, "requestSTATEchange");
  ASSERT_TRUE(reset.status.ok()) << reset.status.message;
  EXPECT_EQ(reset.return_value, 0);
  EXPECT_EQ(job_name(reset.job), "SP_RequestStateChange");
  EXPECT_EQ(job_state(reset.job), 7);
  EXPECT_EQ(commands(), "reboot \n");
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(requested(bmc()), 11);

  // The BMC started again since: the marker is left from a completed reset.
  root_.write("/conf/spcs_reqstatechange_reboot", "an-earlier-boot\n");
  EXPECT_EQ(requested(bmc()), 12);
  // The get above removed the outdated marker itself, so reading the instance changes the file
  // system. The second get then takes the path without a marker and must give the same answer.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(requested(bmc()), 12) << "and it stays so";

  // A reboot command that fails leaves no reset behind.
  stage_reboot(1);
  Call failed = request_state(bmc(), 11);
  EXPECT_EQ(failed.return_value, 2);
  EXPECT_EQ(job_state(failed.job), 10);
  // If the marker outlived the failed command, the BMC would go on reporting 11 for a reset that
  // is not going to happen.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(requested(bmc()), 12);
}

}  // namespace
